/*
 * Handles a push message in two steps. recievedApplication reads the alert text and the key and
 * either drops the message or asks the user; agreeing passes the same payload and state to
 * loadWebViewWithInfo, which picks the destination by key. Pages are presented from the root
 * controller inside a new navigation controller, while the store is only a tab switch.
 */
#include "app/DUVOPushManager.h"

#include "account/DUVOApplication.h"
#include "app/AppSettings.h"
#include "app/RootPages.h"
#include "platform/ui/AlertController.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/PageHelpers.h"

namespace {

// Gives "" alike for a payload that isn't an object, a missing key and a value that isn't a
// string, so callers need only one test.
std::string payloadText(const foundation::Value& payload, const char* key)
{
    if (!payload.is_object())
        return {};
    auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string alertOf(const foundation::Value& payload)
{
    if (!payload.is_object())
        return {};
    auto aps = payload.find("aps");
    if (aps == payload.end() || !aps->is_object())
        return {};
    auto alert = aps->find("alert");
    return alert != aps->end() && alert->is_string() ? alert->get<std::string>() : std::string();
}

// True when the page, or a container holding it, was presented.
bool isPresented(const std::shared_ptr<ui::ViewController>& page)
{
    // Climbs from the page itself through its parents, so a page inside a presented navigation
    // controller counts too.
    for (auto p = page; p; p = p->parentViewController())
        if (p->presentingViewController())
            return true;
    return false;
}

void presentInNavigation(const std::shared_ptr<ui::ViewController>& root,
    const std::shared_ptr<ui::ViewController>& page, std::function<void()> completion = nullptr)
{
    if (!root)
        return;
    root->presentViewController(DUVOBaseNavCtrl::make(page), true, std::move(completion));
}

} // namespace

DUVOPushManager& DUVOPushManager::sharedManager()
{
    static DUVOPushManager manager;
    return manager;
}

void DUVOPushManager::recievedApplication(ApplicationState state, const foundation::Value& payload)
{
    std::string message = alertOf(payload);
    std::string key = payloadText(payload, "key");
    auto top = PageHelpers::currentViewController();
    if (!top || isPresented(top) || m_isReading)
        return;
    // A recharge message is pointless while the recharge page is already on top.
    if (key == "chongzhi" && RootPages::isRechargePage(*top))
        return;
    if (key == "renwu" && state == ApplicationState::Active)
        return;
    auto alert = ui::AlertController::make("", message);
    alert->addAction({ kCancelTitle, ui::AlertActionStyle::Cancel, nullptr });
    // The action holds its own copies of payload and state, since the user may answer long after
    // this call has returned.
    alert->addAction({ kOpenTitle, ui::AlertActionStyle::Default,
        [payload, state] { DUVOPushManager::sharedManager().loadWebViewWithInfo(payload, state); } });
    top->presentViewController(alert, true);
}

void DUVOPushManager::loadWebViewWithInfo(const foundation::Value& payload, ApplicationState state)
{
    (void)state;
    // An unknown or empty key matches no branch and opens nothing, even though the question was
    // shown.
    std::string key = payloadText(payload, "key");
    auto root = rootViewController ? rootViewController() : nullptr;
    if (key == "huodong" || key == "detailed" || key == "classify") {
        std::string value = payloadText(payload, "value");
        if (value.empty())
            return;
        auto page = RootPages::makeAdWebPage();
        // The bridge and the user's parameters go only to the book service's own pages.
        bool withBridge = appsettings::isBookServiceURL(value);
        // Loading starts once the presentation has completed; the captured pointer keeps the page
        // alive until then.
        presentInNavigation(
            root, page, [page, value, withBridge] { RootPages::loadWebView(*page, value, withBridge); });
    } else if (key == "shucheng") {
        if (selectTab)
            selectTab(1);
    } else if (key == "chongzhi") {
        DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromPush);
        presentInNavigation(root, RootPages::makeRechargePage());
    } else if (key == "renwu") {
        presentInNavigation(root, RootPages::makeNoviceAwardPage());
    }
}
