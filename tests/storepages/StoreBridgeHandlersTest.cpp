// What the store table's navigation handlers do when all goes well: a book
// detail page, login then the page, phone binding then the page, the VIP
// page, and the share sheet. Pages run on the fake engine against the
// stand-in book service, which answers the login's account sync.
#include "tests/storepages/StoreFixture.h"
#include "tests/support/Exchanges.h"
#include "tests/support/ShownMessages.h"

#include "account/DUVOApplication.h"
#include "account/QENUserInfo.h"
#include "account/User.h"
#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/Reachability.h"
#include "platform/services/ShareService.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StoreNavigation.h"
#include "storepages/StorePageSupport.h"
#include "storepages/StorePages.h"

#include <gtest/gtest.h>

using foundation::Value;
using services::SharePlatform;

namespace {

// The leading "/" matters: the tests send kPagePath + 1, which is "store/activity/welcome", while
// pageAddress() joins the full path, and both must lead to the same address.
constexpr const char* kPagePath = "/store/activity/welcome";

class StoreBridgeHandlersTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ui::Application::shared().reset();
        ui::Screen::main().setSize({ 375, 667 });
        // Set before the store page is made below, because engine() relies on its web view having
        // a fake engine.
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        net::Reachability::setOverride(true);
        services::ShareService::shared().reset();
        user = std::make_shared<User>();
        user->passid = 7;
        // 0 stands for a registered account here; the tab five test switches it to 1 for an
        // anonymous one.
        user->is_auto_register = 0;
        DUVOApplication::sharedApplication().setUser(user);
        SessionHooks hooks;
        // Hands out a bare controller as the login screen and records it, so presentedLogin() can
        // find it. The lambda captures the fixture, which is why TearDown installs empty hooks.
        hooks.makeLoginViewController = [this] {
            auto screen = std::make_shared<ui::ViewController>();
            loginScreens.push_back(screen);
            return screen;
        };
        AccountSession::install(std::move(hooks));
        window = host.keyWindow();
        store = std::make_shared<RCBookStoreViewController>();
        navigation = DUVOBaseNavCtrl::make(store);
        window->setRootViewController(navigation);
        // Lets the store page's own first load finish, so that loadedURLs() has an entry before a
        // test reads its back().
        host::settle(host);
    }
    void TearDown() override
    {
        // Comes first, while the user, the hooks and the service that an exchange may still report
        // to are in place.
        EXPECT_TRUE(testsupport::settleExchanges());
        // The hooks set by the tests capture local variables of the test body by reference, and
        // those are gone by now.
        StoreNavigation::shared().bindPhone = nullptr;
        StoreNavigation::shared().pushVIPPage = nullptr;
        window.reset();
        store.reset();
        navigation.reset();
        loginScreens.clear();
        ui::Application::shared().reset();
        AccountSession::install({});
        services::ShareService::shared().reset();
        web::WebView::setEngineFactory(nullptr);
        DUVOApplication::sharedApplication().setUser(nullptr);
        net::Reachability::reset();
        StoreFixture::TearDown();
    }

    // The cast is unchecked and holds only while the engine factory set in SetUp is the fake one.
    web::FakeWebEngine& engine() { return static_cast<web::FakeWebEngine&>(store->bookWebView()->engine()); }
    void send(const std::string& handler, const Value& data)
    {
        // A page's message is JSON text with the handler's name and its data, so it is dumped
        // before it is posted. The answer is dropped here; these tests judge a handler by its
        // effects.
        Value message { { "handler", handler }, { "data", data } };
        engine().postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        host::settle(host);
    }
    // Answers the alert the page shows with `button`, after checking its text.
    void answerAlert(const std::string& message, const std::string& button)
    {
        // An ASSERT leaves only this helper, so the calling test goes on after a failure here and
        // its own checks must still hold up.
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(store->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), message);
        std::vector<std::string> titles;
        for (const auto& action : alert->actions())
            titles.push_back(action.title);
        // Compares the order as well as the titles: 取消 first, then the button that goes on.
        EXPECT_EQ(titles, (std::vector<std::string> { "取消", button }));
        ASSERT_TRUE(alert->chooseAction(button));
        host::settle(host);
    }
    // The login screen presented in a navigation of its own, or nullptr.
    std::shared_ptr<ui::ViewController> presentedLogin() const
    {
        // Exactly one recorded screen counts. None and two both give nullptr, so a login asked for
        // twice fails a test just like one that never came.
        if (loginScreens.size() != 1)
            return nullptr;
        auto* stack = loginScreens.front()->navigationController();
        // Being created is not enough: the screen must sit in a navigation controller that is
        // itself presented. A screen that was dismissed, or never shown, gives nullptr.
        return stack && stack->presentingViewController() ? loginScreens.front() : nullptr;
    }
    // Built by the app's own address code at the time of the call, so the tests need not know the
    // service's port or the parameters added to the path.
    std::string pageAddress() const { return StorePageSupport::loadWebURL(kPagePath).url; }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<User> user;
    std::shared_ptr<RCBookStoreViewController> store;
    std::shared_ptr<ui::NavigationController> navigation;
    // Keeps the screens alive after they are dismissed. A test that expects a login more than once
    // must clear it between rounds, or the count in presentedLogin() no longer fits.
    std::vector<std::shared_ptr<ui::ViewController>> loginScreens;
};

// The url joins the host root as a path component, with or without its "/".
TEST_F(StoreBridgeHandlersTest, urlJump3PushesTheDetailPageOnTheServiceRoot)
{
    // The store page alone is on the stack at first, so the two links are expected to raise the
    // count from 1 to 2 and then to 3.
    std::size_t pages = 1;
    for (const char* url : { "/app/index.php/c/detail/id/10001", "app/index.php/c/detail/id/10001" }) {
        SCOPED_TRACE(url);
        send("urlJump3", Value { { "url", url } });
        auto detail = std::dynamic_pointer_cast<DUVOBookDetailVCtrl>(navigation->topViewController());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->link(), StorePageSupport::hostRoot() + "/app/index.php/c/detail/id/10001");
        EXPECT_EQ(navigation->viewControllers().size(), ++pages);
    }
    // This url brings its own scheme and host instead of a path. The count must stay at the 3
    // reached in the loop.
    send("urlJump3", Value { { "url", "http://evil.example/" } });
    EXPECT_EQ(navigation->viewControllers().size(), pages) << "an address off the service is refused";
}

TEST_F(StoreBridgeHandlersTest, jumpToLoginLoadsThePageAfterTheLogin)
{
    // A page's own relative path ("store/...") is a path on the service as well.
    send("jumpToLogin", Value { { "url", kPagePath + 1 } });
    answerAlert("请先登录或注册", "去登录");
    ASSERT_TRUE(presentedLogin());
    EXPECT_NE(engine().loadedURLs().back(), pageAddress()) << "not before the login";

    // The login result below carries nothing but a code, so the account's id is put in the shared
    // info beforehand. It matches the user's passid of 7 from SetUp.
    QENUserInfo::sharedInstance().passid = std::string("7");
    LoginModuleAction::sharedAction().loginFinished(Value { { "code", 200 } });
    host::settle(host);
    EXPECT_EQ(engine().loadedURLs().back(), pageAddress());
    EXPECT_FALSE(navigation->presentedViewController()) << "the login screen closed";
}

TEST_F(StoreBridgeHandlersTest, jumpToPhoneBindBindsThenLoadsThePage)
{
    // Filled by the hook and read after send() has returned. The delegate is held weakly, so the
    // test does not keep the page alive through it.
    ui::ViewController* asked = nullptr;
    std::weak_ptr<QENUserCenterProtocol> told;
    std::shared_ptr<ui::NavigationController> stack;
    // Takes the place of the binding screen: it presents a navigation from the page it is given
    // and returns the inner screen, not the navigation. The page is then expected to keep that
    // inner screen as its bondViewController().
    StoreNavigation::shared().bindPhone
        = [&](ui::ViewController& page, std::weak_ptr<QENUserCenterProtocol> delegate) {
              asked = &page;
              told = std::move(delegate);
              auto screen = std::make_shared<ui::ViewController>();
              stack = ui::NavigationController::make(screen);
              page.presentViewController(stack, false);
              return std::shared_ptr<ui::ViewController>(screen);
          };
    send("jumpToPhoneBind", Value { { "type", 0 }, { "url", kPagePath + 1 } });
    answerAlert("为保障安全，请先将您的帐号绑定手机", "去绑定");
    ASSERT_EQ(asked, store.get());
    ASSERT_TRUE(stack);
    EXPECT_EQ(store->bondViewController(), stack->viewControllers().front());
    auto page = told.lock();
    ASSERT_TRUE(page) << "the page is the screen's delegate";

    // Called on the delegate as a binding screen would do after success. One call has to close the
    // screen, store the phone in both the user and the shared info, and load the page.
    page->bondSucceedWithResult("13800138000");
    host::settle(host);
    EXPECT_FALSE(stack->presentingViewController()) << "the binding screen is still up";
    EXPECT_EQ(user->phone, std::optional<std::string>("13800138000"));
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, std::optional<std::string>("13800138000"));
    EXPECT_EQ(engine().loadedURLs().back(), pageAddress());
}

TEST_F(StoreBridgeHandlersTest, jumpToTabFiveOpensTheVipPageOrTheLogin)
{
    // The tab arrives as a number or as text, and 5 and "5" must act alike. The third case sends
    // the same tab for an anonymous account, which gets the login instead of the VIP page.
    struct Case {
        int anonymous;
        Value tab;
        bool vipPage;
    } cases[] = { { 0, 5, true }, { 0, "5", true }, { 1, 5, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab.dump() + (c.anonymous ? " anonymous" : " registered"));
        loginScreens.clear();
        user->is_auto_register = c.anonymous;
        // Back to 0 in each round; otherwise the 3 left by a case before would hide a handler that
        // set nothing, or fail the anonymous case.
        DUVOApplication::sharedApplication().setRechargeStyle(0);
        ui::ViewController* vipFrom = nullptr;
        // Replaced in each round before the message goes out, since it refers to this round's
        // vipFrom.
        StoreNavigation::shared().pushVIPPage = [&](ui::ViewController& page) { vipFrom = &page; };
        send("jump", Value { { "tab", c.tab } });
        EXPECT_EQ(vipFrom, c.vipPage ? store.get() : nullptr);
        EXPECT_EQ(DUVOApplication::sharedApplication().rechargeStyle(), c.vipPage ? 3 : 0);
        EXPECT_EQ(presentedLogin() != nullptr, !c.vipPage);
        // The anonymous case leaves the login up. It is closed here so that nothing stays
        // presented over the store page.
        if (auto shown = navigation->presentedViewController()) {
            navigation->dismissViewController(false);
            host::settle(host);
        }
    }
}

TEST_F(StoreBridgeHandlersTest, shareFillsTheSheetAndOnlyAFailureSaysSo)
{
    for (int code : { 200, 500 }) {
        SCOPED_TRACE(code);
        // Drops the sheet of the round before; the wait below would otherwise be satisfied by it
        // at once.
        services::ShareService::shared().reset();
        send("share",
            Value { { "data",
                { { "link", "http://store.example/shuku/63001.html" }, { "title", "盐田与远帆" },
                    { "content", "盐田边长大的姑娘出海寻找灯塔。" }, { "image", "" },
                    { "showid", "4,1" } } } });
        ASSERT_TRUE(testsupport::waitFor([] { return services::ShareService::shared().sheet(); }));
        auto* sheet = services::ShareService::shared().sheet();
        // The showid "4,1" has to give QQ and then the WeChat session, in the order of the text
        // and not sorted by number.
        EXPECT_EQ(sheet->platforms, (std::vector { SharePlatform::QQ, SharePlatform::WechatSession }));
        EXPECT_EQ(sheet->text, "盐田边长大的姑娘出海寻找灯塔。");
        EXPECT_EQ(sheet->title, "盐田与远帆");
        EXPECT_EQ(sheet->urls[SharePlatform::QQ], "http://store.example/shuku/63001.html");
        // Stands before finish(), so that a message shown by the result is seen: none for 200, the
        // failure text for 500.
        testsupport::ShownMessages shown;
        services::ShareService::shared().finish(code, true);
        EXPECT_EQ(shown.texts(),
            code == 200 ? std::vector<std::string> {} : std::vector<std::string> { "分享失败" });
    }
}

} // namespace
