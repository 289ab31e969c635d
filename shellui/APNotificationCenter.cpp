/*
 * Shows text toasts and loading indicators on the key window and posts a notification for each.
 * Both kinds announce first, then either put up a HUD or, with no window, add an entry with a hide
 * time to a process-wide list. hideLoading empties both places and visibleIndicators reads both.
 */
#include "shellui/APNotificationCenter.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"

#include <limits>

namespace {

// Without a key window nothing can be shown; the indicators are still kept,
// with their hide times, so what the user would see stays observable. Toasts
// that have hidden are dropped, so the list holds only what is on show.
struct Pending {
    std::string text;
    // On the RunLoop::now() clock; infinity marks a loading indicator, which stays until
    // hideLoading.
    double hideAt;
};

std::vector<Pending>& windowless()
{
    static std::vector<Pending> instance;
    return instance;
}

void keepWindowless(const std::string& text, double hideAt)
{
    double now = foundation::RunLoop::now();
    // Expired entries are removed only when a new one is added, so readers must still check hideAt
    // themselves.
    std::erase_if(windowless(), [now](const Pending& p) { return p.hideAt <= now; });
    windowless().push_back({ text, hideAt });
}

void announce(const std::string& text)
{
    foundation::Value info = foundation::Value::object();
    info[APNotificationCenter::kTextKey] = text;
    foundation::NotificationCenter::defaultCenter().post(
        APNotificationCenter::kDidShowNotification, nullptr, info);
}

} // namespace

void APNotificationCenter::showMessage(const std::string& text, int hideAfterSeconds)
{
    // Comes before the window check, so observers also hear of messages that had no window to
    // appear on.
    announce(text);
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        // A 1-second toast added at 100 gets hideAt 101.
        keepWindowless(text, foundation::RunLoop::now() + hideAfterSeconds);
        return;
    }
    auto hud = ui::ProgressHUD::addTo(*window);
    showHUD(text, *window, hud);
    // Must follow showHUD, which makes the HUD square; the other way round the toast would lose
    // its setSquare(false).
    hud->setMode(ui::ProgressHUD::Mode::Text);
    hud->setSquare(false);
    hud->hide(true, hideAfterSeconds);
}

void APNotificationCenter::showMessage(const std::string& text)
{
    showMessage(text, kDefaultHideAfterSeconds);
}

void APNotificationCenter::showLoading() { showLoadingMessage(kLoadingText); }

void APNotificationCenter::showLoadingMessage(const std::string& text)
{
    announce(text);
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        keepWindowless(text, std::numeric_limits<double>::infinity());
        return;
    }
    showHUD(text, *window, ui::ProgressHUD::addTo(*window));
}

void APNotificationCenter::showHUD(
    const std::string& text, ui::View& view, const std::shared_ptr<ui::ProgressHUD>& hud)
{
    // Attaches the HUD only if it is not already on this view, leaving an attached one's frame
    // alone.
    if (hud->superview().get() != &view) {
        hud->setFrame(view.bounds());
        view.addSubview(hud);
    }
    hud->setLabelText(text);
    hud->setDimsBackground(false);
    hud->setSquare(true);
    hud->show(true);
}

void APNotificationCenter::hideLoading()
{
    windowless().clear();
    // Takes down every HUD on the window, toasts included, not just loading indicators.
    if (auto window = ui::Application::shared().keyWindow())
        ui::ProgressHUD::hideAll(*window, true);
}

std::vector<std::string> APNotificationCenter::visibleIndicators()
{
    std::vector<std::string> visible;
    double now = foundation::RunLoop::now();
    // The exact opposite of the test in keepWindowless: at hideAt itself the entry already counts
    // as hidden.
    for (auto& pending : windowless())
        if (now < pending.hideAt)
            visible.push_back(pending.text);
    // Entries kept before a window existed are listed first and can appear beside its HUDs.
    if (auto window = ui::Application::shared().keyWindow())
        for (auto& hud : ui::ProgressHUD::allOn(*window))
            if (hud->isShowing())
                visible.push_back(hud->labelText());
    return visible;
}
