#include "account/DUVOApplication.h"
#include "app/AppSettings.h"
#include "app/RootPages.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "storepages/StorePages.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

class PushRoutingTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        delegate = launch();
        delegate->applicationDidBecomeActive();
    }
    static foundation::Value payload(const std::string& key, const std::string& value = "")
    {
        foundation::Value p = { { "aps", { { "alert", "新活动上线" } } }, { "key", key } };
        if (!value.empty())
            p["value"] = value;
        return p;
    }
    // The page presented over the root, inside its navigation stack.
    std::shared_ptr<ui::ViewController> presentedPage()
    {
        auto presented = delegate->window()->rootViewController()->presentedViewController();
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        return nav ? nav->topViewController() : presented;
    }
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(PushRoutingTest, messageRoutesByItsKeyAfterTheUserAgrees)
{
    struct Case {
        const char* key;
        std::string value;
        const char* opens; // "web", "store tab", "recharge", "novice", "" nothing
    };
    // The pushed pages are the service's own, so each loads for real.
    const std::string base = service().baseUrl();
    const Case cases[] {
        { "huodong", base + "store/activity/welcome", "web" },
        { "detailed", base + "app/index.php/c/detail/id/10004", "web" },
        { "classify", base + "app/index.php/c/bookStore/a/category", "web" },
        { "huodong", "", "" },
        { "shucheng", "", "store tab" },
        { "chongzhi", "", "recharge" },
        { "renwu", "", "novice" },
        { "unknown", "", "" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        delegate->bookViewController()->tabBarController()->setSelectedIndex(0);
        DUVOApplication::sharedApplication().setRechargeStyle(0);
        delegate->applicationWillResignActive(); // opened from the notification centre
        ASSERT_TRUE(services::PushClient::shared().send(payload(c.key, c.value), true));
        settle();
        auto alert = host::topAlert(host);
        ASSERT_TRUE(alert); // every message asks first
        EXPECT_EQ(alert->message(), "新活动上线");
        ASSERT_TRUE(host::chooseAlertButton(host, DUVOPushManager::kOpenTitle));
        settle();
        std::string opened;
        auto page = presentedPage();
        if (page && RootPages::isRechargePage(*page))
            opened = "recharge";
        else if (page && std::dynamic_pointer_cast<DUVOAdWebVCtrl>(page))
            opened = "web";
        else if (page && page->title() == "新手奖励")
            opened = "novice";
        else if (!page && delegate->bookViewController()->tabBarController()->selectedIndex() == 1)
            opened = "store tab";
        EXPECT_EQ(opened, c.opens);
        if (opened == "web") {
            // The page's web view loads the pushed address itself: the
            // service is asked for it (and answers, so no failure page takes
            // its place).
            auto web = std::dynamic_pointer_cast<DUVOAdWebVCtrl>(page)->bookWebView();
            ASSERT_TRUE(web);
            EXPECT_EQ(web->url(), c.value);
            const std::string target = c.value.substr(base.size() - 1);
            EXPECT_TRUE(waitFor([&] {
                const auto asked = service().requests();
                return std::any_of(
                    asked.begin(), asked.end(), [&](const auto& r) { return r.target == target; });
            })) << target;
        }
        if (opened == "recharge") {
            EXPECT_EQ(
                DUVOApplication::sharedApplication().rechargeStyle(), DUVOApplication::RechargeFromPush);
        }
        if (auto presented = delegate->window()->rootViewController()->presentedViewController())
            presented->dismissViewController(false);
        settle();
    }
    // The push client got every payload after the routing.
    EXPECT_EQ(services::PushClient::shared().handledPayloads().size(), std::size(cases));
}

TEST_F(PushRoutingTest, messagesThatMustNotInterruptAreDropped)
{
    // Reading: nothing.
    DUVOPushManager::sharedManager().setIsReading(true);
    services::PushClient::shared().send(payload("shucheng"));
    settle();
    EXPECT_FALSE(host::topAlert(host));
    DUVOPushManager::sharedManager().setIsReading(false);

    // "renwu" while the app is in use: nothing; any other key: the alert.
    ASSERT_EQ(delegate->applicationState(), ApplicationState::Active);
    services::PushClient::shared().send(payload("renwu"));
    settle();
    EXPECT_FALSE(host::topAlert(host));

    // "chongzhi" while the recharge page is on top (the side menu pushes it on the root stack): nothing.
    auto recharge = RootPages::makeRechargePage();
    delegate->rootNavigationController()->pushViewController(recharge, false);
    settle();
    services::PushClient::shared().send(payload("chongzhi"));
    settle();
    EXPECT_FALSE(host::topAlert(host));
    delegate->rootNavigationController()->popViewController(false);
    settle();

    // A presented page on top: nothing.
    delegate->window()->rootViewController()->presentViewController(
        DUVOBaseNavCtrl::make(std::make_shared<DUVOBaseVCtrl>()), false);
    settle();
    services::PushClient::shared().send(payload("shucheng"));
    settle();
    EXPECT_FALSE(host::topAlert(host));
    delegate->window()->rootViewController()->dismissViewController(false);
    settle();

    // "取消" opens nothing.
    services::PushClient::shared().send(payload("shucheng"));
    settle();
    ASSERT_TRUE(host::chooseAlertButton(host, DUVOPushManager::kCancelTitle));
    settle();
    EXPECT_EQ(delegate->bookViewController()->tabBarController()->selectedIndex(), 0u);
    EXPECT_EQ(services::PushClient::shared().handledPayloads().size(), 5u);
}

// Only the rule for which addresses are the book service's own: the pages the
// messages open take the bridge's answers from the service's origins alone
// (StoreWebPagesTest.pageOfAnotherOriginCallingEveryHandlerGetsNoAnswerAndChangesNothing).
TEST_F(PushRoutingTest, onlyTheBookServiceOwnAddressesCountAsItsOwn)
{
    struct Case {
        const char* url;
        bool trusted;
    };
    std::string own = service().baseUrl() + "app/activity";
    const Case cases[] {
        { own.c_str(), true },
        { "http://127.0.0.1.evil.invalid/x", false },
        { "http://127.0.0.1@evil.invalid/x", false },
        { "https://evil.invalid/?u=http://127.0.0.1/", false },
        { "javascript:alert(1)", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(appsettings::isBookServiceURL(c.url), c.trusted);
    }
}

} // namespace
