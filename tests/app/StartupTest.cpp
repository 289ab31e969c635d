/*
 * Starts the app through its delegate and checks what the start leaves behind: the window's root,
 * the first-run intro, the set-up of outside services, and then URL hand-off, tab changes, the
 * rating alert and the life cycle. Most tests go through launch(); the first calls the delegate's
 * steps itself to see the page that comes before the root. Results are read from records: requests
 * the service received, analytics events, calls to outside services and shown messages. User
 * defaults and the shared service objects outlive a single launch, so tests that need the shelf at
 * once store kFirstUseKey as 1 beforehand, and loops clear what the previous case left.
 */
#include "app/DUVOBackgroundVCtrl.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "platform/services/Analytics.h"
#include "platform/services/ShareService.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "tests/app/AppFixture.h"
#include "tests/support/ShownMessages.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace testsupport;

namespace {

class StartupTest : public AppFixture { };

TEST_F(StartupTest, launchPageShowsUntilTheSessionBlockPutsTheRootInTheWindow)
{
    // Called step by step instead of through launch(), because the background page can only be
    // seen between the end of didFinishLaunching and the session block that replaces it. The same
    // window is looked at again after waitForRoot.
    AppDelegate::initialize();
    auto delegate = AppDelegate::shared();
    delegate->didFinishLaunchingWithOptions(foundation::Value());
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVOBackgroundVCtrl>(delegate->window()->rootViewController()));
    EXPECT_EQ(ui::Application::shared().keyWindow(), delegate->window());
    ASSERT_TRUE(waitForRoot(*delegate));
    settle();
    auto root = delegate->window()->rootViewController();
    ASSERT_EQ(root, delegate->rootNavigationController());
    EXPECT_TRUE(delegate->rootNavigationController()->isNavigationBarHidden());
    // The side menu controller is itself a page of the root navigation controller, so pages pushed
    // there lie over the menu and the shelf together.
    EXPECT_EQ(delegate->rootNavigationController()->topViewController(), delegate->sideMenuViewController());
    // A second run of the block keeps the same root.
    EXPECT_EQ(delegate->createSideMenu(), root);
}

TEST_F(StartupTest, firstLaunchShowsTheIntroAndTheChoiceIsSentBeforeTheShelfLoads)
{
    // Each row is traced from the tap to the service: tapping the girl picture (2) must give
    // sexType 2, the type "girl" in the request, and the events start_girl and then start_use.
    // With no tap the type is still sent, as "notDefine", and only start_use is counted.
    struct Case {
        const char* name;
        int tapPicture; // 0 none, 1 boy, 2 girl
        const char* type; // what the service receives
        std::vector<std::string> events;
    };
    const std::vector<Case> cases {
        { "no choice", 0, "notDefine", { "start_use" } },
        { "boy", 1, "boy", { "start_boy", "start_use" } },
        { "girl", 2, "girl", { "start_girl", "start_use" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has to be a first launch again: the previous round ends with kFirstUseKey
        // stored as 1, which would skip the intro. The requests are cleared so that the front()
        // taken below is this case's own choice.
        resetApp();
        foundation::UserDefaults::standard().removeObjectForKey(RCBookViewController::kFirstUseKey);
        service().clearRequests();
        services::Analytics::Recorder events;
        // The order in which the service sees the requests and makes its answers.
        struct Seen {
            // Both the route hook and the test body use the steps, so each takes this mutex first.
            std::mutex mutex;
            std::vector<std::string> steps;
        };
        // Shared with the hook by value: a failed ASSERT leaves the test before the hook is
        // removed, and the hook must not then write to a record that is gone.
        auto seen = std::make_shared<Seen>();
        // A route is noted under its plain name when the hook reports it unanswered and with "
        // answered" added when it reports the answer, so one exchange can leave two steps with
        // others between them.
        service().setRouteHook([seen](const std::string& route, bool answered) {
            std::lock_guard lock(seen->mutex);
            seen->steps.push_back(route + (answered ? " answered" : ""));
        });
        auto delegate = launch();
        auto page = delegate->bookViewController();
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->guidViewOwn());
        EXPECT_TRUE(page->tabBarController()->view()->isHidden());
        EXPECT_FALSE(delegate->sideMenuViewController()->panGestureEnabled);

        // The jump is made without animation, and the choice page is fetched only after the loop
        // has run for a moment.
        page->guidViewOwn()->scrollToPage(2, false);
        settle(0.5);
        auto introl = page->introlView();
        ASSERT_TRUE(introl);
        if (c.tapPicture == 1) {
            EXPECT_TRUE(host.tap(*introl->maleImageView));
        }
        if (c.tapPicture == 2) {
            EXPECT_TRUE(host.tap(*introl->femaleImageView));
        }
        EXPECT_EQ(introl->sexType(), unsigned(c.tapPicture));
        ASSERT_TRUE(host.tap(*introl->experienceButton));

        ASSERT_TRUE(waitForRequest("preference", "apiChooseType"));
        // The shelf loads once the choice has its answer, not before.
        ASSERT_TRUE(waitForRequest("bookShelf", "sync"));
        {
            std::lock_guard lock(seen->mutex);
            const auto& steps = seen->steps;
            // Gives the index of the first such step, or steps.size() when there is none. With the
            // choice answered at 1 and the sync at 2 the check holds; an answer that was never
            // noted gets the largest value and fails it.
            auto at = [&](const char* step) {
                return std::find(steps.begin(), steps.end(), step) - steps.begin();
            };
            EXPECT_LT(at("preference.apiChooseType answered"), at("bookShelf.sync"))
                << "the shelf was asked for before the choice had its answer";
        }
        auto sent = requestsTo("preference", "apiChooseType").front();
        EXPECT_EQ(sent.param.value("type", std::string()), c.type);
        EXPECT_EQ(events.events(), c.events);
        EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(RCBookViewController::kFirstUseKey), 1);
        EXPECT_FALSE(page->tabBarController()->view()->isHidden());
        EXPECT_TRUE(delegate->sideMenuViewController()->panGestureEnabled);
        // The intro leaves its parent view only when its fade has ended, so the superview is
        // looked at after settling.
        settle();
        EXPECT_FALSE(page->guidViewOwn()->superview()); // faded out
        // Removed before the next round so that its reset and launch do not report to this case's
        // record.
        service().setRouteHook(nullptr);
    }
}

// With kFirstUseKey already 1 the intro view is not created at all, rather than created and
// hidden, and no choice is sent to the service.
TEST_F(StartupTest, secondLaunchSkipsTheIntroAndLeavesTheSideMenuSwipeOn)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    auto delegate = launch();
    auto page = delegate->bookViewController();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->guidViewOwn());
    EXPECT_FALSE(page->tabBarController()->view()->isHidden());
    EXPECT_TRUE(delegate->sideMenuViewController()->panGestureEnabled);
    EXPECT_TRUE(requestsTo("preference", "apiChooseType").empty());
}

TEST_F(StartupTest, outsideServicesAreConfiguredWithTheirSettingsInOrder)
{
    // Must be set before launch(), during which push is set up, and is removed right after so that
    // later tests in this process do not inherit it.
    setenv("READER_PUSH_APP_KEY", "push-key-from-env", 1);
    launch();
    unsetenv("READER_PUSH_APP_KEY");
    // Neighbouring calls to one service fold into one entry: share, share, crash becomes share,
    // crash. A service called again later is entered again, so only the first five entries are
    // compared.
    std::vector<std::string> order;
    for (const auto& call : services::ServiceCalls::all())
        if (order.empty() || order.back() != call.service)
            order.push_back(call.service);
    // Rating prompt (class set-up), analytics and share, crash reporter, then push.
    std::vector<std::string> expected { "rating", "analytics", "share", "crash", "push" };
    // An ASSERT, because begin() + 5 below would run past the end of a shorter list.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5), expected);

    // Looks up one argument of the first matching call. The text "(no call)" makes a call that was
    // never made show up in the failure as such, not as an empty value.
    auto value = [](const std::string& service, const std::string& call, const std::string& name) {
        for (const auto& c : services::ServiceCalls::of(service))
            if (c.call == call)
                return c.value(name);
        return std::string("(no call)");
    };
    EXPECT_EQ(value("analytics", "startWithAppkey", "appKey"), "a17634583534e7f4fa2ea487");
    EXPECT_EQ(value("share", "setWechat", "appId"), "wx9e0c3b6a2f7d4c85");
    EXPECT_EQ(value("share", "setSinaSSO", "appKey"), "5920841736");
    EXPECT_EQ(value("share", "setQQ", "appKey"), "4KG4Zin1uuYViuC4");
    EXPECT_EQ(value("crash", "startWithAppId", "appId"), "803614297");
    EXPECT_EQ(value("crash", "startWithAppId", "channel"), "AppStore");
    EXPECT_EQ(value("push", "registerForRemoteNotificationTypes", "types"), "7");
    EXPECT_EQ(value("push", "setup", "appKey"), "push-key-from-env"); // the environment wins
    EXPECT_EQ(value("push", "setup", "channel"), "App Store");
    EXPECT_EQ(value("rating", "configure", "usesUntilPrompt"), "10");
    EXPECT_EQ(services::CrashReporter::userIdentifier(), "用户id:0"); // no stored user yet
    EXPECT_EQ(AppUpdateHandler::instance().channelId, "Folivo");
    EXPECT_EQ(AppUpdateHandler::instance().updatePriority, 3);

    // The share client draws no sheet here: a share tap says so instead of showing nothing.
    testsupport::ShownMessages shown;
    services::ShareService::shared().presentSheet({}, nullptr);
    EXPECT_EQ(shown.texts(), std::vector<std::string> { AppDelegate::kShareUnavailableText });
}

TEST_F(StartupTest, urlsGoToTheQQLibraryOnlyFromQQAndNotForItsOwnScheme)
{
    auto delegate = launch();
    struct Case {
        const char* url;
        const char* source;
        const char* handler;
    };
    // Scheme and sending app decide together. The first and last rows have the same URL, yet only
    // the one sent by com.tencent.mqq goes to "qq"; the second row has that sender but a different
    // scheme and goes to "share".
    const Case cases[] {
        { "tencent3806157249://qzapp/auth", "com.tencent.mqq", "qq" },
        { "QQ2A3C5B://response", "com.tencent.mqq", "share" },
        { "wx9e0c3b6a2f7d4c85://oauth", "com.tencent.xin", "share" },
        { "tencent3806157249://qzapp/auth", "com.other", "share" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared for each URL, so the size of 1 below proves that exactly one library was handed
        // it.
        services::ServiceCalls::reset();
        delegate->openURL(c.url, c.source);
        ASSERT_EQ(services::ServiceCalls::all().size(), 1u);
        EXPECT_EQ(services::ServiceCalls::all().front().service, c.handler);
    }
    EXPECT_TRUE(delegate->openURL("wx9e0c3b6a2f7d4c85://oauth", "com.tencent.xin"));
    EXPECT_FALSE(delegate->handleOpenURL("https://example.invalid/"));
}

TEST_F(StartupTest, tabChangeCountsItsEventAndTakesTheLeftStoreTabBackToItsRoot)
{
    // On a first launch the intro hides the tab bar, and the tabs could not be tapped.
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    auto delegate = launch();
    auto page = delegate->bookViewController();
    services::Analytics::Recorder events;
    ASSERT_TRUE(host::tapTab(host, "书城"));
    settle();
    EXPECT_EQ(page->tabBarController()->selectedIndex(), 1u);
    auto storeNav = page->navigationControllerOfTab(1);
    // Two pages over the root make a stack of three, so a size of 1 after the switch shows that
    // everything above the root was popped, not just the top page.
    storeNav->pushViewController(std::make_shared<DUVOBaseVCtrl>(), false);
    storeNav->pushViewController(std::make_shared<DUVOBaseVCtrl>(), false);
    settle();
    ASSERT_TRUE(host::tapTab(host, "排行"));
    settle();
    EXPECT_EQ(storeNav->viewControllers().size(), 1u); // the store tab was left: back at its root
    ASSERT_TRUE(host::tapTab(host, "书架"));
    settle();
    EXPECT_EQ(
        events.events(), (std::vector<std::string> { "bottom_bookstore", "bottom_ranking", "bottom_shelf" }));

    // A login resets the store tab only; "selectBookStoreTab" selects it.
    storeNav->pushViewController(std::make_shared<DUVOBaseVCtrl>(), false);
    // The store and category stacks both hold two pages before the login is posted; afterwards
    // they must hold 1 and 2. The shelf is the selected tab at that moment, so index 1 at the end
    // can only come from the select notification.
    auto categoryNav = page->navigationControllerOfTab(2);
    categoryNav->pushViewController(std::make_shared<DUVOBaseVCtrl>(), false);
    settle();
    foundation::NotificationCenter::defaultCenter().post(RCBookViewController::kLoginSuccessNotification);
    foundation::NotificationCenter::defaultCenter().post(
        RCBookViewController::kSelectBookStoreTabNotification);
    settle();
    EXPECT_EQ(storeNav->viewControllers().size(), 1u);
    EXPECT_EQ(categoryNav->viewControllers().size(), 2u);
    EXPECT_EQ(page->tabBarController()->selectedIndex(), 1u);
}

TEST_F(StartupTest, ratingAlertButtonsRecordTheirChoice)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    auto delegate = launch();
    struct Case {
        const char* button;
        std::vector<std::string> events;
        bool reminded, rated;
    };
    // Feedback goes on to the side menu's feedback action, which counts its own event.
    const Case cases[] {
        { AppDelegate::kRatingCancel, { "shelf_closewindow" }, true, false },
        { AppDelegate::kRatingFeedback, { "shelf_feedback", "sidebar_feedback" }, true, false },
        { AppDelegate::kRatingLike, { "shelf_pointlike" }, false, true },
    };
    // The order of the cases matters: liking marks this version as rated and nothing in the loop
    // undoes it, so that case stands last, after the two that expect it unrated.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The reminder date from the round before would otherwise satisfy, or for the like case
        // spoil, the check of `reminded`.
        foundation::UserDefaults::standard().removeObjectForKey(services::RatingPrompt::kLastRemindedKey);
        services::Analytics::Recorder events;
        advance(10);
        // The call does two things: it answers false to the kit, and it brings up the app's own
        // alert, which is on top once the loop has settled.
        EXPECT_FALSE(delegate->ratingShouldPrompt()); // the kit's own alert never shows
        settle();
        auto alert = host::topAlert(host);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), AppDelegate::kRatingMessage);
        ASSERT_TRUE(host::chooseAlertButton(host, c.button));
        settle();
        EXPECT_EQ(events.events(), c.events);
        if (std::string(c.button) == AppDelegate::kRatingFeedback) {
            // The side menu's feedback action pushes the feedback page over the root.
            auto root = delegate->rootNavigationController();
            EXPECT_TRUE(std::dynamic_pointer_cast<DUVOFeedbackVCtrl>(root->topViewController()));
            // Back to the root, so that the next round does not start with the feedback page still
            // open.
            root->popToRootViewController(false);
            settle();
        }
        EXPECT_EQ(foundation::UserDefaults::standard()
                      .objectForKey(services::RatingPrompt::kLastRemindedKey)
                      .has_value(),
            c.reminded);
        EXPECT_EQ(services::RatingPrompt::ratedThisVersion(), c.rated);
    }
    // The like case ran last, so the newest opened address is the one its button led to.
    const auto& opened = ui::Application::shared().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened.back().find("write-review"), std::string::npos);
}

TEST_F(StartupTest, lifeCycleClearsTheBadgeAndChecksForUpdatesOnBecomingActive)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
    auto delegate = launch();
    // A badge other than zero is needed first, or the check for 0 after resigning would pass
    // without anything being cleared.
    services::PushClient::shared().setBadge(5);
    delegate->applicationWillResignActive();
    EXPECT_EQ(services::PushClient::shared().badge(), 0);
    EXPECT_EQ(delegate->applicationState(), ApplicationState::Inactive);
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(delegate->applicationState(), ApplicationState::Active);
    // The check runs in the background. If it had never started this wait would pass at once, and
    // the count below would catch that with 0.
    EXPECT_TRUE(waitFor([&] { return !AppUpdateHandler::instance().checkingForNewVersion(); }));
    auto checks = 0;
    // Each comparison adds 1 or 0. All recorded requests are counted, so a second check made
    // anywhere in the run would give 2 and fail.
    for (const auto& r : service().requests())
        checks += r.path == "/ios.php";
    EXPECT_EQ(checks, 1);
}

} // namespace
