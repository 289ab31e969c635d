// The failure page on the real engine (under Xvfb) against the stand-in book
// service: what its 返回 leads to after a page was shown, and that it is not
// offered when nothing was.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StorePages.h"
#include "tests/storepages/SignedInPagesFixture.h"
#include "tests/support/EngineWindow.h"

#include <gtest/gtest.h>

using bookservice::ScriptedReply;

namespace {

class StoreFailurePageTest : public SignedInPagesFixture {
protected:
    // Runs a script in the page and answers its JSON result.
    std::string evaluate(web::WebView& view, const std::string& script)
    {
        auto answer = std::make_shared<std::optional<std::string>>();
        view.evaluateJavaScript(script, [answer](auto json, auto) { *answer = json.value_or("null"); });
        waitFor([answer] { return answer->has_value(); });
        return answer->value_or("");
    }
    // A click on the failure page's 重新加载, with the engine's processes held
    // while the app decides it (see decideHeld).
    void retryHeldAtItsDecision(web::WebView& view)
    {
        ASSERT_TRUE(testsupport::decideHeld(view, "http://reload/",
            [&] { view.evaluateJavaScript("document.querySelector('a.retry').click()"); }));
    }
    // The failure page is shown, loaded, with or without its 返回.
    bool showsFailurePage(web::WebView& view, bool offersBack)
    {
        if (!waitFor([&] { return view.title() == "加载失败" && !view.isLoading(); }))
            return false;
        return evaluate(view, "!!document.querySelector('a.back')") == (offersBack ? "true" : "false")
            && evaluate(view, "!!document.querySelector('a.retry')") == "true";
    }
};

// A store tab's page with a link and something the user did on it.
constexpr const char* kTabPage
    = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>书城首页</title></head>
<body><a id=link href="/rank/finished">完本榜</a> <a id=reload href="http://reload/">刷新</a>
<input id=field><div style="height:3000px"></div></body></html>)";

// With the service stopped, a failed navigation from a shown page (a link, the
// page's own reload, the app asking for the page again) shows the failure
// page, whose 返回 brings back the page shown before as it was, scrolled to
// its top: the view is scrolled there before the failure page loads.
TEST_F(StoreFailurePageTest, afterAShownPageTheFailurePagesBackLeadsToThatPageAtItsTop)
{
    struct Case {
        const char* name;
        std::function<void(web::WebView&)> fail;
    } cases[] = {
        { "a link to a refused address",
            [&](web::WebView& view) { view.evaluateJavaScript("document.getElementById('link').click()"); } },
        { "the page's own reload",
            [&](web::WebView& view) {
                view.evaluateJavaScript("document.getElementById('reload').click()");
            } },
        { "the app asking for the page again", [&](web::WebView& view) { view.loadURL(view.url()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().queueReply("preference.index", ScriptedReply::text(kTabPage));
        auto tab = show(std::make_shared<RCBookStoreViewController>());
        auto view = tab->bookWebView();
        ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); }));
        const std::string shown = view->url();
        evaluate(*view, "document.getElementById('field').value = '山海'; window.scrollTo(0, 400)");
        ASSERT_FALSE(view->canGoBack());
        ASSERT_FALSE(tab->navigationItem().leftBarButtonItem()) << "a tab's first page has no back button";

        const int port = service().port();
        service().stop();
        c.fail(*view);
        ASSERT_TRUE(showsFailurePage(*view, true));
        ASSERT_TRUE(view->canGoBack()) << "返回 has a page to go back to";
        EXPECT_TRUE(waitFor([&] { return tab->progress() == 1.0f; })) << tab->progress();

        evaluate(*view, "document.querySelector('a.back').click()");
        ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); }))
            << view->url();
        EXPECT_EQ(view->url(), shown);
        EXPECT_EQ(evaluate(*view, "document.getElementById('field').value"), "\"山海\"")
            << "the page as it was, not asked for again";
        EXPECT_EQ(evaluate(*view, "window.scrollY"), "0");
        EXPECT_FALSE(view->canGoBack());
        EXPECT_TRUE(waitFor([&] { return !tab->navigationItem().leftBarButtonItem(); }));
        ASSERT_EQ(service().start(port), port);
        navigation.reset();
        window->setRootViewController(nullptr);
    }
}

// A page whose first load fails has nothing to go back to: its failure page
// offers only to load again, and once the page loads there is still no way back.
TEST_F(StoreFailurePageTest, aFirstLoadThatFailsOffersNoBackAndItsRetryLeavesNoWayBack)
{
    const int port = service().port();
    service().stop();
    auto tab = show(std::make_shared<RCBookStoreViewController>());
    auto view = tab->bookWebView();
    ASSERT_TRUE(showsFailurePage(*view, false));
    EXPECT_FALSE(view->canGoBack());

    ASSERT_EQ(service().start(port), port);
    service().queueReply("preference.index", ScriptedReply::text(kTabPage));
    evaluate(*view, "document.querySelector('a.retry').click()");
    ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); })) << view->url();
    EXPECT_FALSE(view->canGoBack());
    EXPECT_FALSE(tab->navigationItem().leftBarButtonItem());
}

// The failure page's 重新加载 is decided while the engine's processes are
// held still, so the app's retry and its answer to 重新加载 (refused) reach
// the page together, as on a busy machine. The retry went first: the refusal
// after it cancelled the page's pending in-place load, which then went ahead
// as a load that took no place in the history. The page it showed stood in
// none, and a link's failure page on it offered 返回 with nothing behind it
// (返回 did nothing; the side menu's back arrow closed its page). What the
// app asks while it decides a navigation now goes after its answer.
TEST_F(StoreFailurePageTest, aRetryOfAFirstLoadDecidedWhileTheEngineIsHeldStandsInTheHistory)
{
    const int port = service().port();
    service().stop();
    auto tab = show(std::make_shared<RCBookStoreViewController>());
    auto view = tab->bookWebView();
    ASSERT_TRUE(showsFailurePage(*view, false));

    ASSERT_EQ(service().start(port), port);
    service().queueReply("preference.index", ScriptedReply::text(kTabPage));
    retryHeldAtItsDecision(*view);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); })) << view->url();
    const std::string shown = view->url();
    EXPECT_FALSE(view->canGoBack());

    service().stop();
    evaluate(*view, "document.getElementById('link').click()");
    ASSERT_TRUE(showsFailurePage(*view, true));
    ASSERT_TRUE(view->canGoBack()) << "返回 has no page to go back to";
    evaluate(*view, "document.querySelector('a.back').click()");
    ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); })) << view->url();
    EXPECT_EQ(view->url(), shown);
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(waitFor([&] { return !tab->navigationItem().leftBarButtonItem(); }));
}

// The same hold over a retry from the failure page of a link, after a shown
// page: the page retried takes the failure page's place in the history, its
// entry and address, so going back from it, and from a link's failure page
// on it, shows the page before. The retry sent first showed the page in the
// failure page's entry, which kept the failure page's address: going back
// there worked only while the back-forward cache held the page.
TEST_F(StoreFailurePageTest, aRetryAfterAShownPageDecidedWhileTheEngineIsHeldTakesTheFailurePagesPlace)
{
    service().queueReply("preference.index", ScriptedReply::text(kTabPage));
    auto tab = show(std::make_shared<RCBookStoreViewController>());
    auto view = tab->bookWebView();
    ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); }));
    const std::string first = view->url();
    const int port = service().port();
    service().stop();
    evaluate(*view, "document.getElementById('link').click()");
    ASSERT_TRUE(showsFailurePage(*view, true));

    ASSERT_EQ(service().start(port), port);
    service().queueReply("/rank/finished",
        ScriptedReply::text(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>完本榜</title></head>
<body><a id=link href="/rank/serial">连载榜</a></body></html>)"));
    retryHeldAtItsDecision(*view);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitFor([&] { return view->title() == "完本榜" && !view->isLoading(); })) << view->url();
    const std::string retried = view->url();
    ASSERT_TRUE(view->canGoBack());
    ASSERT_TRUE(waitFor([&] { return view->hasPicture(); }, "the view's first picture"));
    EXPECT_EQ(testsupport::EngineWindow(*view).shownEntry(), retried) << "the failure page's entry";

    service().stop();
    evaluate(*view, "document.getElementById('link').click()");
    ASSERT_TRUE(showsFailurePage(*view, true));
    ASSERT_TRUE(view->canGoBack());
    evaluate(*view, "document.querySelector('a.back').click()");
    ASSERT_TRUE(waitFor([&] { return view->title() == "完本榜" && !view->isLoading(); })) << view->url();
    EXPECT_EQ(view->url(), retried);
    ASSERT_TRUE(view->canGoBack()) << "the page before the page retried is gone";
    tab->dismiss(); // the bar's back arrow
    ASSERT_TRUE(waitFor([&] { return view->title() == "书城首页" && !view->isLoading(); })) << view->url();
    EXPECT_EQ(view->url(), first);
    EXPECT_FALSE(view->canGoBack());
}

} // namespace
