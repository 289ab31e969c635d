// The sign-in and novice-award pages' own messages on the fake engine: the
// jump by tab number, the balance and award state, the sign-in page's back
// button and reload; and their addresses with the user's parameter.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "purchases/RewardLinks.h"
#include "purchases/RewardPages.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StorePageSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using foundation::Value;
using web::FakeWebEngine;

namespace {

// Runs both pages in a headless window on the fake web engine. `send` plays the part of the page's
// script, and the links that would open other screens append to `opened` instead, so a test reads
// what a message did from the navigation, the user object and that list.
class RewardWebPagesTest : public testsupport::TestHome {
protected:
    // The engine factory has to be in place before a page creates its web view, because `engineOf`
    // casts to the fake engine without a check. The balance starts at 5, so the later values 120
    // and 130 can only come from messages.
    void SetUp() override
    {
        TestHome::SetUp();
        ui::Application::shared().reset();
        ui::Screen::main().setSize({ 375, 667 });
        web::WebView::setEngineFactory(FakeWebEngine::factory());
        auto user = std::make_shared<User>();
        user->passid = 7;
        user->currency_total = 5;
        DUVOApplication::sharedApplication().setUser(user);
        window = host.keyWindow();
        auto& links = RewardLinks::shared();
        links.login = [this] { opened.push_back("login"); };
        links.editProfile = [this] { opened.push_back("profile"); };
        links.showTab = [this](int tab) { opened.push_back("tab " + std::to_string(tab)); };
        links.recharge = [this] { opened.push_back("recharge"); };
    }
    // The links go first: their lambdas hold `this` and must not outlive the fixture. The run loop
    // is drained while the test home still exists, so leftover queued work finishes before the
    // base class takes that away.
    void TearDown() override
    {
        RewardLinks::shared() = RewardLinks();
        window.reset();
        ui::Application::shared().reset();
        web::WebView::setEngineFactory(nullptr);
        DUVOApplication::sharedApplication().setUser(nullptr);
        foundation::RunLoop::drain();
        TestHome::TearDown();
    }
    // `page` pushed over a root page, so leaving it shows.
    std::shared_ptr<ui::NavigationController> push(const std::shared_ptr<ui::ViewController>& page)
    {
        auto navigation = DUVOBaseNavCtrl::make(std::make_shared<DUVOVCtrl>());
        window->setRootViewController(navigation);
        navigation->pushViewController(page, false);
        ui::Application::shared().layoutIfNeeded();
        settle();
        return navigation;
    }
    // The reference belongs to the page's web view, so the caller has to keep the page alive while
    // using it, even after the page has left the navigation.
    static FakeWebEngine& engineOf(const WebPageFrame& page)
    {
        return static_cast<FakeWebEngine&>(page.bookWebView()->engine());
    }
    // Time moves first and the queue is drained after it, so work that the half second of timers
    // and animations posts has also run on return.
    void settle()
    {
        host.advance(0.5);
        foundation::RunLoop::drain();
    }
    // Wraps the data as {"handler": ..., "data": ...}, the envelope posted on the bridge's
    // channel, and ignores the reply. It settles before returning, so callers can check the
    // effects at once.
    void send(FakeWebEngine& engine, const std::string& handler, const Value& data)
    {
        Value message { { "handler", handler }, { "data", data } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        settle();
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    // Link calls in the order they came. Tests compare the whole list, so a second, unexpected
    // opening fails as well as a wrong one.
    std::vector<std::string> opened;
};

TEST_F(RewardWebPagesTest, bothPagesLoadTheirAddressWithTheEscapedUserParameter)
{
    auto signIn = std::make_shared<MineSignInVCtrl>();
    push(signIn);
    const std::string prefix = StorePageSupport::hostRoot() + MineSignInVCtrl::kPath + "&param=";
    // `rfind` from position 0 can match only at the very start, so a result of 0 means the address
    // begins with the prefix.
    EXPECT_EQ(signIn->bookWebView()->url().rfind(prefix, 0), 0u) << signIn->bookWebView()->url();
    EXPECT_EQ(signIn->bookWebView()->url(), StorePageSupport::loadWebURL(MineSignInVCtrl::kPath).url);

    auto award = std::make_shared<DUVONoviceAwardVCtrl>();
    push(award);
    EXPECT_EQ(award->bookWebView()->url(), StorePageSupport::loadWebURL(DUVONoviceAwardVCtrl::kPath).url);
    EXPECT_EQ(award->title(), DUVONoviceAwardVCtrl::kTitle);
}

// Eight messages on each of the two pages. A missing tab acts like tab 0, and the string "2"
// counts as the number 2. Tabs 2 and 3 become `showTab(1)` and `showTab(0)`, tab 1 opens the
// profile without leaving, and 7 and -1 do nothing.
TEST_F(RewardWebPagesTest, jumpByTabLeavesOrStaysAsTheTabSays)
{
    struct Case {
        Value data;
        bool leaves;
        const char* opens;
    } cases[] = {
        { Value::object(), true, "login" },
        { Value { { "tab", 0 } }, true, "login" },
        { Value { { "tab", 1 } }, false, "profile" },
        { Value { { "tab", "2" } }, true, "tab 1" },
        { Value { { "tab", 3 } }, true, "tab 0" },
        { Value { { "tab", 4 } }, true, "recharge" },
        { Value { { "tab", 7 } }, false, "" },
        { Value { { "tab", -1 } }, false, "" },
    };
    for (const bool novice : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE((novice ? "novice award " : "sign-in ") + c.data.dump());
            opened.clear();
            std::shared_ptr<ui::ViewController> page;
            // A second view of the object that `page` owns: navigation needs the controller,
            // `engineOf` the web frame. The pointer stays valid after a jump pops the page because
            // `page` still holds it.
            WebPageFrame* frame = nullptr;
            if (novice) {
                auto award = std::make_shared<DUVONoviceAwardVCtrl>();
                page = award, frame = award.get();
            } else {
                auto signIn = std::make_shared<MineSignInVCtrl>();
                page = signIn, frame = signIn.get();
            }
            auto navigation = push(page);
            auto& engine = engineOf(*frame);
            send(engine, "jump", c.data);
            EXPECT_EQ(navigation->topViewController() != page, c.leaves);
            EXPECT_EQ(
                opened, c.opens[0] ? std::vector<std::string> { c.opens } : std::vector<std::string> {});
        }
    }
}

// Here the page sits in a presented navigation, so leaving means dismissing that, not popping. The
// recharge link must run only once the dismissal is over.
TEST_F(RewardWebPagesTest, presentedNoviceAwardPageClosesBeforeTheRechargePageOpens)
{
    auto root = DUVOBaseNavCtrl::make(std::make_shared<DUVOVCtrl>());
    window->setRootViewController(root);
    auto award = std::make_shared<DUVONoviceAwardVCtrl>();
    root->presentViewController(DUVOBaseNavCtrl::make(award), false);
    ui::Application::shared().layoutIfNeeded();
    settle();
    // Without a presented page the link below would record `closedFirst` as true for no reason.
    ASSERT_TRUE(root->presentedViewController());
    bool closedFirst = false;
    // Looks at the root at the moment of the call. `closedFirst` starts false, so a link that is
    // never called fails the test too.
    RewardLinks::shared().recharge = [&] { closedFirst = !root->presentedViewController(); };
    send(engineOf(*award), "jump", Value { { "tab", 4 } });
    EXPECT_TRUE(closedFirst);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(RewardWebPagesTest, signInMessagesSetTheBalanceAndReloadOnlyTheirOwnAddress)
{
    auto page = std::make_shared<MineSignInVCtrl>();
    push(page);
    auto& engine = engineOf(*page);
    auto user = DUVOApplication::sharedApplication().user();
    user->checkin = 0;
    send(engine, "updateCurrency", Value { { "checkin", 0 }, { "currency", 120 } });
    EXPECT_EQ(user->checkin, 0);
    EXPECT_EQ(user->currency_total, 120);
    // The first message left `checkin` at the 0 it already had; this one shows that the field is
    // really taken from the message.
    send(engine, "updateCurrency", Value { { "checkin", 1 }, { "currency", 130 } });
    EXPECT_EQ(user->checkin, 1);
    EXPECT_EQ(user->currency_total, 130);

    // Kept before moving elsewhere, since the checks below need an address that differs from the
    // current one.
    const std::string own = page->bookWebView()->url();
    page->bookWebView()->loadURL(StorePageSupport::hostRoot() + "/app/index.php/c/detail/id/10003");
    settle();
    send(engine, "urlJump3", Value { { "url", nullptr } });
    EXPECT_NE(page->bookWebView()->url(), own) << "a null address does nothing";
    send(engine, "urlJump3", Value { { "url", "/app/index.php/c/detail/id/10004" } });
    EXPECT_EQ(page->bookWebView()->url(), own) << "the page's own address, not the one sent";
}

// Both halves have history to go back to; only the current address differs. On 10003 `dismiss`
// goes back one step to the page's own address. After 10004 and a fresh load of its own address it
// leaves the navigation instead.
TEST_F(RewardWebPagesTest, signInBackLeavesFromItsOwnAddressAndStepsBackElsewhere)
{
    auto page = std::make_shared<MineSignInVCtrl>();
    auto navigation = push(page);
    const std::string own = page->bookWebView()->url();
    page->bookWebView()->loadURL(StorePageSupport::hostRoot() + "/app/index.php/c/detail/id/10003");
    settle();
    ASSERT_TRUE(page->bookWebView()->canGoBack());
    page->dismiss();
    settle();
    EXPECT_EQ(navigation->topViewController(), page) << "another address with history steps back";
    EXPECT_EQ(page->bookWebView()->url(), own);

    page->bookWebView()->loadURL(StorePageSupport::hostRoot() + "/app/index.php/c/detail/id/10004");
    settle();
    // Loading the address anew, not going back to it, puts 10004 behind it in the history.
    page->bookWebView()->loadRequest(StorePageSupport::loadWebURL(MineSignInVCtrl::kPath));
    settle();
    ASSERT_TRUE(page->bookWebView()->canGoBack());
    page->dismiss();
    settle();
    EXPECT_NE(navigation->topViewController(), page) << "its own address leaves despite the history";
}

// `success` is copied to `propmt`, and a message without it counts as 0, so the value runs 1, 0,
// 3, 0. Starting at 1 makes the first 0 a visible change.
TEST_F(RewardWebPagesTest, updateAwardKeepsThePromptInMemoryOnly)
{
    auto page = std::make_shared<DUVONoviceAwardVCtrl>();
    push(page);
    auto user = DUVOApplication::sharedApplication().user();
    user->propmt = 1;
    send(engineOf(*page), "updateAward", Value { { "success", 0 } });
    EXPECT_EQ(user->propmt, 0);
    send(engineOf(*page), "updateAward", Value { { "success", 3 } });
    EXPECT_EQ(user->propmt, 3);
    send(engineOf(*page), "updateAward", Value::object());
    EXPECT_EQ(user->propmt, 0);
}

} // namespace
