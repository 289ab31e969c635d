// The store page frame's rules on the fake engine: progress, navigation,
// failures, the user agent, the bridge tables and what pages may send.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/FakeWebEngine.h"
#include "reader/ChapterManager.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "storepages/DUVOSearchMineVCtrl.h"
#include "storepages/DUVOWebVCtrl.h"
#include "storepages/StorePageSupport.h"
#include "storepages/StorePages.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using foundation::Value;
using web::FakeWebEngine;
namespace support = StorePageSupport;

namespace {

// Most tests load this address first, so it is the oldest entry in the history and the place where
// going back ends.
constexpr const char* kPage = "http://127.0.0.1:8360/app/index.php/c/detail/id/1";

// A test shows a page in the window, lets the run loop drain and then plays the engine's part. It
// announces navigations with pageNavigates(), which answers whether the app let them through,
// makes addresses fail with setFailure(), and posts bridge messages with send(). What the app did
// in return is read from the engine's records of loads, history, scripts and input.
class StorePageFrameTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        ui::Application::shared().reset();
        ui::Screen::main().setSize({ 375, 667 });
        // Has to be in place before a page builds its web view, since engineOf() casts without
        // checking.
        web::WebView::setEngineFactory(FakeWebEngine::factory());
        auto user = std::make_shared<User>();
        user->passid = 7;
        // Tests that need the user fetch it again from the application, which gives them the
        // object the handlers change.
        DUVOApplication::sharedApplication().setUser(user);
        window = host.keyWindow();
    }
    void TearDown() override
    {
        window.reset();
        ui::Application::shared().reset();
        web::WebView::setEngineFactory(nullptr);
        DUVOApplication::sharedApplication().setUser(nullptr);
        // Runs what the closed pages left queued while the test home still stands; the base takes
        // that down next.
        foundation::RunLoop::drain();
        TestHome::TearDown();
    }
    // Makes the page the root of a new navigation stack and forces a layout, which loads its view.
    // After this bookWebView() can be used, but loads the page asked for may still be queued until
    // settle().
    template <class Page> std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        window->setRootViewController(DUVOBaseNavCtrl::make(page));
        ui::Application::shared().layoutIfNeeded();
        return page;
    }
    static FakeWebEngine& engineOf(const std::shared_ptr<RCBookWebView>& view)
    {
        return static_cast<FakeWebEngine&>(view->engine());
    }
    static void settle() { foundation::RunLoop::drain(); }
    // A detail page shown at kPage whose link to `failing` failed: its
    // failure page follows it in the history.
    std::shared_ptr<DUVOBookDetailVCtrl> detailAfterAFailedLink(const std::string& failing)
    {
        auto detail = std::make_shared<DUVOBookDetailVCtrl>();
        detail->setLink(kPage);
        show(detail);
        settle();
        auto& engine = engineOf(detail->bookWebView());
        // Set before the link is followed. The app lets the navigation through, and only the load
        // that follows fails.
        engine.setFailure(failing, web::WebError::kCannotConnectToHost);
        // The values are the address, the address of the top page, whether the main frame
        // navigates, and the kind of navigation.
        EXPECT_TRUE(engine.pageNavigates({ failing, failing, true, web::NavigationType::LinkClicked }));
        // Drained twice, because two loads follow one another: the link's, which fails, and the
        // failure page's, which the failure sets off.
        settle();
        settle();
        return detail;
    }
    // A page message; answers the page's answer, or nothing.
    static std::optional<std::string> send(FakeWebEngine& engine, const Value& handler, const Value& data)
    {
        // An empty result has two meanings: the engine's callback never ran, or it ran without an
        // answer. A test that must tell them apart has to check an effect of the handler too.
        std::optional<std::string> answer;
        bool called = false;
        // The handler is a Value and not a string, so that a test can also send a message whose
        // handler is null.
        Value message { { "handler", handler }, { "data", data } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [&](std::optional<std::string> json) {
                called = true;
                answer = json;
            });
        settle();
        return called ? answer : std::nullopt;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
};

TEST(StoreProgress, risesInShrinkingStepsUnderItsCeilingsAndOnlyResetGoesDown)
{
    support::Progress progress;
    std::vector<float> seen;
    progress.changed = [&](float value) { seen.push_back(value); };
    // Only the first start reports, with 0.1; the other three just raise the number of loads that
    // the later shares are taken from.
    for (int i = 0; i < 4; ++i)
        progress.loadStarted(); // four frames load
    progress.loadEnded(); // 3 of 4 still running
    progress.loadEnded(); // 2 of 4
    progress.setProgress(0.2f); // lower values are ignored
    // Raises the ceiling from 0.5 to 0.9 and reports nothing by itself; the next finished load
    // shows the effect.
    progress.setInteractive();
    progress.loadEnded(); // 1 of 4, ceiling now 0.9
    progress.loadEnded(); // none running: no step
    // Goes straight to 1.0, past the ceiling that holds back the steps. The reset after it is the
    // one call that may report a lower value.
    progress.completeProgress();
    progress.reset();
    std::vector<float> expected { 0.1f, 0.1f + 0.4f * 0.75f, 0.4f + 0.1f * 0.5f, 0.45f + 0.45f * 0.25f, 1.0f,
        0.0f };
    // Fatal, because the loop below indexes both lists by the length of one.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5) << i;
    EXPECT_EQ(progress.loadingCount(), 0u);
    // setInteractive() was called above, so false shows that the mark does not outlast the reset
    // and a new page starts under the lower ceiling.
    EXPECT_FALSE(progress.interactive());
}

TEST(StorePageInput, pathsAndIdsFromPagesAreChecked)
{
    // A path is joined to the host root as a path component; what would leave
    // the service is refused.
    struct PathCase {
        const char* path;
        std::optional<std::string> joined;
    } paths[] = {
        { "/app/index.php?c=vip&a=index", "/app/index.php?c=vip&a=index" },
        { "/a/b", "/a/b" },
        { "checkin", "/checkin" },
        { "app/index.php?c=user&a=checkin2", "/app/index.php?c=user&a=checkin2" },
        { "/a/b?next=http://x/../y", "/a/b?next=http://x/../y" },
        { "", std::nullopt },
        { "//evil.example/x", std::nullopt },
        { "/x@evil.example", std::nullopt },
        { "/x\\y", std::nullopt },
        { "/x\ny", std::nullopt },
        { "http://evil.example/", std::nullopt },
        { "javascript:alert(1)", std::nullopt },
        { "/a/../../b", std::nullopt },
        { "a/%2E%2E/b", std::nullopt },
        { "..", std::nullopt },
    };
    for (const auto& c : paths) {
        EXPECT_EQ(support::servicePagePath(c.path), c.joined) << c.path;
        // The yes-or-no check must agree with the joining one on each row; callers may use either.
        EXPECT_EQ(support::isSafePagePath(c.path), c.joined.has_value()) << c.path;
    }

    struct IdCase {
        Value value;
        // An id is a whole number from a page, as a number or as text, and is handed on as text.
        // The limit is the largest signed 64-bit value: 9223372036854775807 passes in both forms
        // and the next number is refused in both. The unsigned rows matter because such a value
        // would turn negative if it were simply cast.
        std::optional<std::string> id;
    } ids[] = {
        { 10001, "10001" },
        { "10001", "10001" },
        { -3, std::nullopt },
        { 1.5, std::nullopt },
        { "10/../x", std::nullopt },
        { "", std::nullopt },
        { "123456789012345678901", std::nullopt },
        { "9223372036854775807", "9223372036854775807" },
        { "9223372036854775808", std::nullopt },
        { "18446744073709551615", std::nullopt },
        { Value(std::int64_t { 9223372036854775807 }), "9223372036854775807" },
        { Value(std::uint64_t { 9223372036854775808u }), std::nullopt },
        { Value(std::uint64_t { 18446744073709551615u }), std::nullopt },
        { Value(), std::nullopt },
        { Value::object(), std::nullopt },
    };
    for (const auto& c : ids)
        EXPECT_EQ(support::pageId(c.value), c.id) << c.value.dump();
}

TEST_F(StorePageFrameTest, pseudoAddressesCompletionFramesAndFragmentsFollowTheirRules)
{
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    detail->setLink(kPage);
    show(detail);
    settle();
    auto webView = detail->bookWebView();
    auto& engine = engineOf(webView);
    EXPECT_EQ(detail->currentURL(), kPage);
    EXPECT_FALSE(engine.canGoBack());
    // False means that the engine must not follow the link. The pseudo address is a request to the
    // app, which would go back if there were a page behind this one.
    EXPECT_FALSE(
        engine.pageNavigates({ "http://back/", "http://back/", true, web::NavigationType::LinkClicked }));
    EXPECT_EQ(engine.loadedURLs().size(), 1u) << "nothing to go back to";

    std::string second = "http://127.0.0.1:8360/second";
    // An ordinary link is let through and becomes the second entry, which the reload and the way
    // back below depend on.
    EXPECT_TRUE(engine.pageNavigates({ second, second, true, web::NavigationType::LinkClicked }));
    settle();
    EXPECT_EQ(detail->currentURL(), second);
    EXPECT_FALSE(
        engine.pageNavigates({ "http://reload/", "http://reload/", true, web::NavigationType::LinkClicked }));
    settle();
    EXPECT_EQ(engine.loadedURLs().back(), second);
    // The three loads are kPage, the second page, and the second page again for the reload; the
    // pseudo address itself is not among them.
    EXPECT_EQ(engine.loadedURLs().size(), 3u);
    EXPECT_FALSE(
        engine.pageNavigates({ "http://back/", "http://back/", true, web::NavigationType::LinkClicked }));
    settle();
    // Going back leads from the second page to kPage, so the frames below are announced on kPage.
    EXPECT_EQ(webView->url(), kPage);

    // A fragment jump, a sub-frame and a mail link keep the estimate; the completion frame completes it.
    detail->setProgress(0.3f);
    std::string fragment = std::string(kPage) + "#top";
    EXPECT_TRUE(engine.pageNavigates({ fragment, fragment, true, web::NavigationType::LinkClicked }));
    EXPECT_TRUE(
        engine.pageNavigates({ "http://127.0.0.1:8360/ad", kPage, false, web::NavigationType::Other }));
    // A file address is refused even as a clicked link, and the refusal must not touch the
    // progress either.
    EXPECT_FALSE(engine.pageNavigates(
        { "file:///etc/passwd", "file:///etc/passwd", true, web::NavigationType::LinkClicked }));
    EXPECT_FLOAT_EQ(detail->progress(), 0.3f);
    // The page reports that it is complete by navigating a sub-frame to this path. The app takes
    // it as a signal, refuses the load and sets the progress to 1.0, although the same kind of
    // sub-frame navigation to "/ad" was let through above.
    std::string completion = std::string("http://127.0.0.1:8360") + support::kCompletionPath;
    EXPECT_FALSE(engine.pageNavigates({ completion, kPage, false, web::NavigationType::Other }));
    EXPECT_FLOAT_EQ(detail->progress(), 1.0f);
}

// "http://back/" on the first page of the history does nothing: the page stays.
TEST_F(StorePageFrameTest, backAddressWithNoHistoryDoesNothing)
{
    // Gives the account page an address to load. The base's viewDidLoad() runs first, as the web
    // view is used right after it.
    struct AccountPage : DUVOWebVCtrl {
        void viewDidLoad() override
        {
            DUVOWebVCtrl::viewDidLoad();
            bookWebView()->loadURL(kPage);
        }
    };
    struct Case {
        const char* name;
        // Gives the new page out twice: through the reference as a view controller to push, and as
        // the result in its role as a web page frame.
        std::function<std::shared_ptr<WebPageFrame>(std::shared_ptr<ui::ViewController>&)> make;
    } cases[] = {
        { "side-menu web page",
            [](std::shared_ptr<ui::ViewController>& page) {
                auto web = std::make_shared<DUVOLeftSideWebVCtrl>();
                web->setLink(kPage);
                page = web;
                // The two-argument form shares ownership with web while pointing at its
                // WebPageFrame part, so the frame keeps the whole page alive.
                return std::shared_ptr<WebPageFrame>(web, web.get());
            } },
        { "account web page",
            [](std::shared_ptr<ui::ViewController>& page) {
                auto web = std::make_shared<AccountPage>();
                page = web;
                return std::shared_ptr<WebPageFrame>(web, web.get());
            } },
    };
    for (const auto& c : cases) {
        // An empty page lies under the tested one. If the back address closed the page, this root
        // would be on top and the check below would notice.
        auto root = std::make_shared<DUVOBaseVCtrl>();
        auto navigation = DUVOBaseNavCtrl::make(root);
        window->setRootViewController(navigation);
        std::shared_ptr<ui::ViewController> page;
        auto frame = c.make(page);
        navigation->pushViewController(page, false);
        ui::Application::shared().layoutIfNeeded();
        settle();
        auto& engine = engineOf(frame->bookWebView());
        ASSERT_FALSE(engine.canGoBack()) << c.name;
        EXPECT_FALSE(
            engine.pageNavigates({ "http://back/", "http://back/", true, web::NavigationType::LinkClicked }));
        settle();
        // Moves the clock on, so that a close put off by a timer would have happened before the
        // stack is checked.
        host.advance(1);
        settle();
        EXPECT_EQ(navigation->topViewController(), page) << c.name;
        // The one load is the page's own; the back address may not cause a reload.
        EXPECT_EQ(engine.loadedURLs().size(), 1u) << c.name;
    }
}

TEST_F(StorePageFrameTest, failuresShowTheFailurePageByCode)
{
    // Names the host that gets one more try after an untrusted certificate. The environment
    // belongs to the whole process, so the variable is removed again after the loop.
    setenv("READER_CERTIFICATE_RETRY_HOST", "pay.example.test", 1);
    struct Case {
        const char* url;
        int code;
        // Only the two connection failures in the table bring up the failure page. A cancelled or
        // interrupted load, an address that cannot be shown and an untrusted certificate leave the
        // view without one.
        bool failurePage;
        std::size_t loads; // engine loads in all, the failure page's included
    } cases[] = {
        { "http://127.0.0.1:8360/a", web::WebError::kCannotConnectToHost, true, 2 },
        { "http://127.0.0.1:8360/b", web::WebError::kCannotFindHost, true, 2 },
        { "http://127.0.0.1:8360/c", web::WebError::kCancelled, false, 1 },
        { "http://127.0.0.1:8360/d", web::WebError::kFrameLoadInterrupted, false, 1 },
        { "http://127.0.0.1:8360/e", web::WebError::kCannotShowURL, false, 1 },
        { "https://other.example.test/f", web::WebError::kServerCertificateUntrusted, false, 1 },
        // The configured host reloads once; the second failure stays.
        { "https://pay.example.test/g", web::WebError::kServerCertificateUntrusted, false, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto detail = std::make_shared<DUVOBookDetailVCtrl>();
        // The page has no link yet, so showing it loads nothing and the counts below start with
        // loadWebView().
        show(detail);
        auto& engine = engineOf(detail->bookWebView());
        engine.setFailure(c.url, c.code);
        detail->loadWebView(c.url);
        // The first drain delivers the failure; the second covers the load it may lead to, of the
        // failure page or of the address again.
        settle();
        settle();
        // Compares two truth values, so a failure page that appears where none belongs fails the
        // row as well.
        EXPECT_EQ(engine.loadedHTML().size() == 1, c.failurePage);
        EXPECT_EQ(engine.loadedURLs().size(), c.loads);
        // The view is scrolled to its top before the failure page loads into it.
        EXPECT_EQ(engine.input() == std::vector<std::string> { "scroll to 0,0" }, c.failurePage);
        EXPECT_FLOAT_EQ(detail->progress(), 1.0f) << "a failure ends the progress";
        if (c.failurePage) {
            EXPECT_NE(engine.loadedHTML()[0].find("http://reload/"), std::string::npos);
            EXPECT_EQ(engine.loadedHTML()[0].find("http://back/"), std::string::npos)
                << "nothing to go back to";
        }
    }
    unsetenv("READER_CERTIFICATE_RETRY_HOST");

    // After a page was shown, the failure page follows it in the history and
    // offers to go back to it; going back shows it again.
    auto detail = detailAfterAFailedLink("http://127.0.0.1:8360/later");
    auto& engine = engineOf(detail->bookWebView());
    // A failure page reaches the engine in one of two ways. With nothing shown before, its HTML is
    // loaded in place at the failed address and counted in loadedHTML(). After a shown page it
    // gets an address and a history entry of its own and is found in appPages(), so the other list
    // must be empty here.
    EXPECT_TRUE(engine.loadedHTML().empty());
    ASSERT_EQ(engine.appPages().size(), 1u);
    // The key is the address the failure page stands at, which the web view reports as its own;
    // the value is the page's HTML.
    const auto& [failurePage, html] = *engine.appPages().begin();
    EXPECT_EQ(detail->bookWebView()->url(), failurePage);
    EXPECT_NE(html.find("http://back/"), std::string::npos);
    EXPECT_EQ(engine.input(), std::vector<std::string> { "scroll to 0,0" });
    // The engine does not follow the link; the app goes back by itself, and the page before the
    // failure page is shown again.
    EXPECT_FALSE(
        engine.pageNavigates({ "http://back/", "http://back/", true, web::NavigationType::LinkClicked }));
    settle();
    EXPECT_EQ(detail->bookWebView()->url(), kPage);
}

// A retry from the failure page that works takes the failure page's place in
// the history: going back leads to the page shown before it. One that fails
// keeps the failure page as it was.
TEST_F(StorePageFrameTest, aRetryFromTheFailurePageTakesItsPlaceInTheHistory)
{
    // Fails until its code is set to 0 further down, so the same retry can be seen failing first
    // and then working.
    const std::string failing = "http://127.0.0.1:8360/later";
    auto detail = detailAfterAFailedLink(failing);
    auto& engine = engineOf(detail->bookWebView());
    ASSERT_EQ(engine.appPages().size(), 1u);
    const std::string failurePage = engine.appPages().begin()->first;
    ASSERT_EQ(engine.history(), (std::vector<std::string> { kPage, failurePage }));
    // The click is refused and the app asks for the failed address itself. Two drains cover that
    // load and what follows from its result.
    auto retry = [&] {
        EXPECT_FALSE(engine.pageNavigates(
            { "http://reload/", "http://reload/", true, web::NavigationType::LinkClicked }));
        settle();
        settle();
    };

    // The address still fails. The history must keep its two entries, with the same failure page
    // address as before and not a new one.
    retry();
    EXPECT_EQ(engine.history(), (std::vector<std::string> { kPage, failurePage })) << "a retry that fails";
    EXPECT_EQ(engine.appPages().size(), 1u) << "no second failure page";

    // The code 0 takes the failure away, so the next retry loads the page.
    engine.setFailure(failing, 0);
    engine.setPageTitle(failing, "later");
    retry();
    // Still two entries: the retried address has replaced the failure page and was not added after
    // it. With a third entry, going back would end on the failure page instead of kPage.
    EXPECT_EQ(engine.history(), (std::vector<std::string> { kPage, failing }));
    EXPECT_EQ(detail->bookWebView()->url(), failing);
    EXPECT_FALSE(
        engine.pageNavigates({ "http://back/", "http://back/", true, web::NavigationType::LinkClicked }));
    settle();
    EXPECT_EQ(detail->bookWebView()->url(), kPage);
}

// A tab's failure page belongs to the web view it showed in: the fresh view
// a tab reloads into starts clean, whatever the old one showed, so its own
// failure page stands at the failed address with only 重新加载 (a page with
// nothing behind it has nowhere to go back to), and a retry from it leaves
// no way back to it.
TEST_F(StorePageFrameTest, aTabsFreshWebViewStartsWithNoFailurePageOfTheOldOne)
{
    std::shared_ptr<RCBookStoreViewController> tab;
    // Taken from the request the tab itself makes, since a failure is set for an exact address.
    const std::string address = DUVORequest::bookStoreRequset().url;
    struct Case {
        const char* name;
        bool oldViewShowedItsPage; // else the old view showed the failure page
    } cases[] = { { "after the failure page", false }, { "after the tab's page", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the engines made in this round. In the first case each view's load fails; in the
        // second the tab's first view loads its page and only the later view fails.
        int views = 0;
        web::WebView::setEngineFactory([&] {
            auto engine = std::make_unique<FakeWebEngine>();
            if (++views > 1 || !c.oldViewShowedItsPage)
                engine->setFailure(address, web::WebError::kCannotConnectToHost);
            return engine;
        });
        tab = std::make_shared<RCBookStoreViewController>();
        show(tab);
        settle();
        settle();
        // Confirms the old view's state before the reload: one failure page in the first case,
        // none in the second.
        ASSERT_EQ(engineOf(tab->bookWebView()).loadedHTML().size(), c.oldViewShowedItsPage ? 0u : 1u);

        // Puts a new web view in the tab, so the engine has to be fetched again afterwards; a
        // reference taken earlier would still mean the old one.
        tab->reloadWebView();
        settle();
        settle();
        auto& engine = engineOf(tab->bookWebView());
        EXPECT_EQ(engine.loadedHTML().size(), 1u) << "the fresh view shows its own failure page";
        for (const auto& html : engine.loadedHTML())
            EXPECT_EQ(html.find("http://back/"), std::string::npos) << "nothing to go back to";
        // A failure page here would mean that the fresh view believed a page had been shown before
        // it, as only then does the failure page get its own history entry.
        EXPECT_TRUE(engine.appPages().empty());
        EXPECT_EQ(tab->bookWebView()->url(), address);

        engine.setFailure(address, 0);
        EXPECT_FALSE(engine.pageNavigates(
            { "http://reload/", "http://reload/", true, web::NavigationType::LinkClicked }));
        settle();
        // The address stands in the history once: the retried page took the place of the failed
        // load, so there is no way back and no back button.
        EXPECT_EQ(engine.history(), std::vector<std::string> { address });
        EXPECT_FALSE(tab->bookWebView()->canGoBack());
        EXPECT_FALSE(tab->navigationItem().leftBarButtonItem());
    }
    // The factory above refers to variables of this test, so it is replaced before they go out of
    // scope.
    web::WebView::setEngineFactory(FakeWebEngine::factory());
}

// A navigation rule tries an address again once in a web view, which the
// tab's fresh view does not inherit: meeting the failure its old view tried
// again, it tries once more itself (a request asked for again while the user
// agent is missing, a reload after an untrusted certificate).
TEST_F(StorePageFrameTest, aTabsFreshWebViewRetriesOnceItselfWhatItsOldOneRetried)
{
    setenv("READER_CERTIFICATE_RETRY_HOST", "pay.example.test", 1);
    const std::string linked = "http://127.0.0.1:8360/linked", untrusted = "https://pay.example.test/page";
    // Gives the failing address to the engine of any view made from here on, so the fresh view
    // meets the same failure as the old one.
    web::WebView::setEngineFactory([&] {
        auto engine = std::make_unique<FakeWebEngine>();
        engine->setFailure(untrusted, web::WebError::kServerCertificateUntrusted);
        return engine;
    });
    // An engine keeps its loads since it was made, so the cases compare the count before and after
    // a link and not the total.
    auto loadsOf = [](const FakeWebEngine& engine, const std::string& url) {
        return std::count(engine.loadedURLs().begin(), engine.loadedURLs().end(), url);
    };
    auto link = [](FakeWebEngine& engine, const std::string& url) {
        return engine.pageNavigates({ url, url, true, web::NavigationType::LinkClicked });
    };
    struct Case {
        const char* name;
        // A link to the case's address followed; answers whether the view tried it again.
        std::function<bool(FakeWebEngine&)> retries;
    } cases[] = {
        { "the user agent missing",
            [&](FakeWebEngine& engine) {
                // The stored user agent is removed before each try, since making a web view stores
                // one when it is missing.
                foundation::UserDefaults::standard().removeObjectForKey(RCBookWebView::kUserAgentDefault);
                const auto loads = loadsOf(engine, linked);
                const bool passed = link(engine, linked);
                settle();
                // The number of loads is the same either way. If the rule refuses the link, the
                // app loads the address itself; if it lets the link through, the engine loads it.
                // Only the refusal tells a retry, hence the result below.
                EXPECT_EQ(loadsOf(engine, linked), loads + 1) << "asked for again, or passed";
                return !passed;
            } },
        { "an untrusted certificate",
            [&](FakeWebEngine& engine) {
                const auto loads = loadsOf(engine, untrusted);
                link(engine, untrusted);
                settle();
                settle();
                // Two loads mean the link's own and one reload after the certificate failure. Once
                // the try is used up, the link adds a single load and the answer is false.
                return loadsOf(engine, untrusted) == loads + 2;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = std::make_shared<RCBookStoreViewController>();
        show(tab);
        settle();
        // Both calls go to the same view, so the first uses up its one try and the second must
        // find it gone.
        EXPECT_TRUE(c.retries(engineOf(tab->bookWebView())));
        EXPECT_FALSE(c.retries(engineOf(tab->bookWebView()))) << "once an address in a view";

        // From here on bookWebView() is the fresh view, and the same pair of answers, yes and then
        // no, is expected from it.
        tab->reloadWebView();
        settle();
        EXPECT_TRUE(c.retries(engineOf(tab->bookWebView()))) << "the fresh view tries once itself";
        EXPECT_FALSE(c.retries(engineOf(tab->bookWebView())));
    }
    unsetenv("READER_CERTIFICATE_RETRY_HOST");
    web::WebView::setEngineFactory(FakeWebEngine::factory());
}

TEST_F(StorePageFrameTest, firstWebViewStoresTheEngineUserAgentAndEveryViewAddsTheAppsPart)
{
    auto& defaults = foundation::UserDefaults::standard();
    // The test depends on starting without a stored agent; with one present, the first view would
    // use it and the engine's own would not be stored.
    ASSERT_FALSE(defaults.stringForKey(RCBookWebView::kUserAgentDefault));
    auto first = RCBookWebView::make({ 0, 0, 10, 10 });
    // The engine's agent is stored bare, without the app's part. That part is added for each view,
    // so storing the joined text would make it appear twice in the next one.
    EXPECT_EQ(defaults.stringForKey(RCBookWebView::kUserAgentDefault),
        std::optional<std::string>("FakeEngine/1.0"));
    EXPECT_EQ(first->customUserAgent(), "FakeEngine/1.0 ioskavoreader webviewversion/100");
    // A value no engine reports, which shows that the second view builds on the stored agent and
    // does not ask its engine again.
    defaults.setString(RCBookWebView::kUserAgentDefault, "Stored/2");
    auto second = RCBookWebView::make({ 0, 0, 10, 10 });
    EXPECT_EQ(second->customUserAgent(), "Stored/2 ioskavoreader webviewversion/100");
}

TEST_F(StorePageFrameTest, storeTableAnswersAsItsRowsSay)
{
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    detail->setLink(kPage);
    show(detail);
    settle();
    auto& engine = engineOf(detail->bookWebView());
    // A message without a handler name gets the default acknowledgement, a known handler its own,
    // and an unknown name no answer. Answers are JSON text, so the expected ones are dumped as
    // well.
    EXPECT_EQ(send(engine, nullptr, Value::object()), Value(WebPageFrame::kDefaultAcknowledgement).dump());
    EXPECT_EQ(
        send(engine, "jumpToTab", Value::object()), Value(WebPageFrame::kHandlerAcknowledgement).dump());
    EXPECT_EQ(send(engine, "noSuchHandler", Value::object()), std::nullopt);
    // The shelf mark: kept for a book that is not on the shelf, run for one that is.
    auto marks = [&] {
        // The engine keeps the scripts it has run, so the count grows over the test: 0 before the
        // book is on the shelf and 1 after.
        const auto& scripts = engine.evaluatedScripts();
        return std::count(scripts.begin(), scripts.end(), std::string("hasFavorite(1)"));
    };
    // This handler answers nothing even when it works, just as an unknown one does; the stored
    // urlId on the next line shows that it ran.
    EXPECT_EQ(send(engine, "hasBookId", Value { { "urlId", "12" } }), std::nullopt);
    EXPECT_EQ(detail->urlId(), "12");
    EXPECT_EQ(marks(), 0);
    // The book has the id 30012 and the url_id 12, and the page asks with the second. The wait is
    // needed because the book need not be found as soon as the call returns.
    RCBookInfoManager::createBookInfoWithParams(Value { { "id", 30012 }, { "url_id", 12 } });
    ASSERT_TRUE(waitFor([] { return RCBookInfoManager::isExistBookInfoByBookID(std::string("12")); }));
    send(engine, "hasBookId", Value { { "urlId", "12" } });
    EXPECT_EQ(marks(), 1);
    // The message is a number here and must be shown as the text "5", not refused.
    EXPECT_EQ(send(engine, "showToast", Value { { "msg", 5 } }),
        Value(WebPageFrame::kHandlerAcknowledgement).dump());
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(detail->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "5");
    ASSERT_TRUE(alert->chooseAction("确定"));
    settle();

    // A reader message with ids that are not ids does nothing.
    ChapterManager::shareChapterManager().setBookId(std::string("kept"));
    // The id "1/../2" is not a whole number, so the reader's current book must stay the one set
    // above even though the chapter id is fine.
    send(engine, "freeRead", Value { { "bookId", "1/../2" }, { "chapterId", 3 } });
    EXPECT_EQ(ChapterManager::shareChapterManager().bookId(), std::optional<std::string>("kept"));
    send(engine, "downloadToShelf", Value { { "bookId", "../x" } });
    EXPECT_TRUE(detail->bookId().empty());
}

TEST_F(StorePageFrameTest, accountPageTableKeepsTheCheckInAndSetsTheBalance)
{
    // Gives the page an address, as its bridge messages should come from a loaded page.
    struct AccountPage : DUVOWebVCtrl {
        void viewDidLoad() override
        {
            DUVOWebVCtrl::viewDidLoad();
            bookWebView()->loadURL(kPage);
        }
    };
    auto page = show(std::make_shared<AccountPage>());
    settle();
    auto& engine = engineOf(page->bookWebView());
    auto user = DUVOApplication::sharedApplication().user();
    user->checkin = 0;
    user->currency_total = 5;
    // A check-in of 0 and a balance arrive together, and the balance is taken over although the
    // check-in stays 0.
    send(engine, "updateCurrency", Value { { "checkin", 0 }, { "currency", 120 } });
    EXPECT_EQ(user->checkin, 0);
    EXPECT_EQ(user->currency_total, 120);
    send(engine, "updateCurrency", Value { { "checkin", 1 } });
    EXPECT_EQ(user->checkin, 1);
    EXPECT_EQ(user->currency_total, 120) << "no balance in the message leaves it";
    // The store's detail page acknowledges this handler. The account page has a table of its own,
    // so the same message gets no answer here.
    EXPECT_EQ(send(engine, "jumpToTab", Value::object()), std::nullopt) << "not in this page's table";
    EXPECT_EQ(send(engine, "getLoginInfo", Value::object()), Value(support::loginInfo()).dump());
}

TEST_F(StorePageFrameTest, aBalanceThatIsNegativeOrNoWholeNumberLeavesTheStoredOne)
{
    struct AccountPage : DUVOWebVCtrl {
        void viewDidLoad() override
        {
            DUVOWebVCtrl::viewDidLoad();
            bookWebView()->loadURL(kPage);
        }
    };
    auto page = show(std::make_shared<AccountPage>());
    settle();
    auto& engine = engineOf(page->bookWebView());
    auto user = DUVOApplication::sharedApplication().user();
    struct Case {
        const char* name;
        Value currency;
        // The balance expected after the message. As each row starts from 7, a 7 means that the
        // value was refused.
        long long balance;
    };
    // A value counts only if the whole of it is a whole number that fits: "12abc" is not read as
    // 12, true is not 1, and 1e20 and the 20-digit text are beyond 64 bits. Zero is a real balance
    // and must replace the 7. A float passes when it has no fraction, so 12.0 gives 12 while 12.5
    // is refused.
    const Case cases[] = {
        { "negative", -5, 7 },
        { "negative text", "-5", 7 },
        { "large float", Value::parse("1e20"), 7 },
        { "fraction", 12.5, 7 },
        { "20-digit text", "99999999999999999999", 7 },
        { "text with a tail", "12abc", 7 },
        { "boolean", true, 7 },
        { "zero", 0, 0 },
        { "whole float", 12.0, 12 },
        { "text", "13", 13 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set back in each round, since the accepted rows leave their own balance behind.
        user->currency_total = 7;
        send(engine, "updateCurrency", Value { { "checkin", 0 }, { "currency", c.currency } });
        EXPECT_EQ(user->currency_total, c.balance);
    }
}

} // namespace

namespace {

TEST_F(StorePageFrameTest, searchButtonOpensTheSearchPageOnlyNearTheStackRoot)
{
    auto tab = show(std::make_shared<RCBookStoreViewController>());
    settle();
    auto* stack = tab->navigationController();
    ASSERT_TRUE(stack);
    // The tab's page is alone on its stack, so the search page is pushed on top of it.
    tab->searchAction();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVOSearchMineVCtrl>(stack->topViewController()));

    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    auto nested = std::make_shared<DUVOBookDetailVCtrl>();
    // show() starts a new stack with this page at its root. The two pushes below make it root,
    // detail and nested, which is too deep for the search page to open.
    auto root = show(std::make_shared<DUVOBookDetailVCtrl>());
    root->navigationController()->pushViewController(detail, false);
    root->navigationController()->pushViewController(nested, false);
    settle();
    nested->searchAction(); // three pages on the stack: only the event
    settle();
    EXPECT_EQ(root->navigationController()->topViewController(), nested);
}

// The web view was sized to the whole screen when the page loaded and kept
// that size: it reached under the tab bar and past a bar that hid or showed.
TEST_F(StorePageFrameTest, webViewSizedToTheScreenAtLoadCoveredTheTabBar)
{
    auto store = std::make_shared<RCBookStoreViewController>();
    auto account = std::make_shared<DUVOWebVCtrl>();
    auto tabs = std::make_shared<ui::TabBarController>();
    // Each page gets its own navigation stack inside the tab bar, so it has a bar above and one
    // below to keep clear of.
    tabs->setViewControllers({ DUVOBaseNavCtrl::make(store), DUVOBaseNavCtrl::make(account) });
    window->setRootViewController(tabs);
    for (std::size_t index : { 0u, 1u }) {
        SCOPED_TRACE(index);
        // The layout after the switch loads the chosen tab's view, so its web view can be read
        // right away.
        tabs->setSelectedIndex(index);
        ui::Application::shared().layoutIfNeeded();
        auto webView = index == 0 ? store->bookWebView() : account->bookWebView();
        ASSERT_TRUE(webView);
        // Converted to the window's coordinates, because the frame within the parent would not
        // show whether the view reaches under a bar.
        ui::Rect frame = webView->convertRectTo(webView->bounds(), nullptr);
        EXPECT_EQ(frame.origin, (ui::Point { 0, 64 }));
        // The height is what remains between the bars: 667 less 64 above and 49 for the tab bar
        // gives 554.
        EXPECT_EQ(frame.size, (ui::Size { 375, 667 - 64 - 49 }));
        // The engine must get the new size too; a page laid out for the full 667 would have its
        // foot out of view.
        EXPECT_EQ(engineOf(webView).size(), (std::pair<int, int> { 375, 667 - 64 - 49 }));
    }
    // A pushed page that hides the tab bar (the record pages) has the room down to the foot.
    auto records = std::make_shared<DUVOWebVCtrl>();
    // Set before the push, which is when the stack reads it.
    records->setHidesBottomBarWhenPushed(true);
    account->navigationController()->pushViewController(records, false);
    ui::Application::shared().layoutIfNeeded();
    // Without the tab bar its 49 points go to the page: 667 less 64 gives 603.
    EXPECT_EQ(records->bookWebView()->frame().size, (ui::Size { 375, 667 - 64 }));
}

} // namespace
