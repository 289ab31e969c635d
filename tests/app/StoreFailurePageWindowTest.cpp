// The store's failure page in the real GTK window and engine, walked with
// real clicks as a user would, with the book stand-in stopped and started:
// tabs left on a failure page and come back to, 重新加载 and the back arrow.
#include "tests/app/WindowFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr std::size_t kStoreTab = 1, kCategoryTab = 2;

class StoreFailurePageWindowTest : public ScaledWindowFixture {
protected:
    std::shared_ptr<RCBookWebViewBaseViewController> tabPage(std::size_t tab) const
    {
        return std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(
            tabStack(tab)->viewControllers().front());
    }
    void showTab(std::size_t tab)
    {
        clickTab(tab);
        ASSERT_TRUE(waitForTab(tab));
    }
    // Where an element of the page is on screen, at its middle.
    ui::Point placeOf(const std::shared_ptr<web::WebView>& view, const std::string& selector)
    {
        foundation::Value rect = foundation::Value::parse(evaluate(view,
            "(function(){var e=document.querySelector('" + selector
                + "');if(!e)return null;var r=e.getBoundingClientRect();"
                  "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
        if (!rect.is_object())
            return { -1, -1 };
        return view->convertPointTo({ rect["x"].get<double>(), rect["y"].get<double>() }, nullptr);
    }
    // The tab's page shows the failure page, drawn in the window with its
    // 重新加载 (orange) and, when `offersBack`, its 返回; the sign gone.
    ::testing::AssertionResult showsFailurePage(std::size_t tab, bool offersBack, const std::string& shot)
    {
        auto page = tabPage(tab);
        if (!waitFor([&] {
                auto view = page->bookWebView();
                return view && view->title() == "加载失败" && !view->isLoading() && !view->showsLoadingSign()
                    && view->hasDrawnContent();
            })) {
            auto view = page->bookWebView();
            return ::testing::AssertionFailure() << "no failure page: '" << view->title() << "' at "
                                                 << view->url() << (view->showsLoadingSign() ? ", sign" : "");
        }
        auto view = page->bookWebView();
        const ui::Point retry = placeOf(view, "a.retry");
        const bool back = placeOf(view, "a.back").x >= 0;
        const ui::Rect area = view->convertRectTo(view->bounds(), nullptr);
        const ui::Point besideSpinner { area.midX() - 30, area.midY() }; // on the sign's square
        const bool drawn = screenShows([&](GdkPixbuf* frame) {
            return retry.x >= 0 && near(colourAt(frame, { retry.x - 42, retry.y }), { 255, 159, 81 }, 12)
                && near(colourAt(frame, besideSpinner), { 245, 245, 245 }, 12);
        });
        saveShot(shot + "-x" + std::to_string(GetParam()) + ".png");
        if (back != offersBack)
            return ::testing::AssertionFailure() << (back ? "offers 返回" : "offers no 返回");
        if (!drawn)
            return ::testing::AssertionFailure()
                << "重新加载 not on screen at " << retry.x << "," << retry.y << "\n"
                << describeAt({ { retry.x - 42, retry.y }, besideSpinner });
        return ::testing::AssertionSuccess();
    }
    // A real click on the failure page's 重新加载.
    void retry(std::size_t tab)
    {
        const ui::Point at = placeOf(tabPage(tab)->bookWebView(), "a.retry");
        ASSERT_GE(at.x, 0);
        click(at);
    }
    // The page loaded and drawn, with no back arrow: nothing behind it.
    ::testing::AssertionResult showsPageWithNoWayBack(std::size_t tab)
    {
        auto page = tabPage(tab);
        if (!waitFor([&] { return loaded(page) && page->bookWebView()->title() != "加载失败"; }, "the page"))
            return ::testing::AssertionFailure() << "the page did not load: " << page->bookWebView()->url();
        if (page->bookWebView()->canGoBack())
            return ::testing::AssertionFailure() << "the history goes back";
        if (!waitFor([&] { return !page->navigationItem().leftBarButtonItem(); }, "no back arrow"))
            return ::testing::AssertionFailure() << "a back arrow shows";
        return ::testing::AssertionSuccess();
    }
};

// A tab is reloaded into a fresh web view as the user leaves it; the failure
// page's state is that view's own, so every fresh view shows a failure page
// of its own, with only 重新加载 (it has nothing to go back to), and a
// retry that works leaves no way back to it.
TEST_P(StoreFailurePageWindowTest, aTabLeftAndComeBackToShowsAFailurePageOfItsFreshView)
{
    const int port = service().port();
    service().stop();
    // The store's first load fails; left and come back to, its fresh view's failure page shows.
    showTab(kStoreTab);
    ASSERT_TRUE(showsFailurePage(kStoreTab, false, "window-failure-store"));
    showTab(kCategoryTab);
    ASSERT_TRUE(showsFailurePage(kCategoryTab, false, "window-failure-category"));
    showTab(kStoreTab);
    ASSERT_TRUE(showsFailurePage(kStoreTab, false, "window-failure-store-again"));
    ASSERT_EQ(service().start(port), port);
    retry(kStoreTab);
    ASSERT_TRUE(showsPageWithNoWayBack(kStoreTab));

    // The categories show their page; the service stops, and the categories,
    // left, reload in the background and fail.
    showTab(kCategoryTab);
    ASSERT_TRUE(showsFailurePage(kCategoryTab, false, "window-failure-category-left"));
    retry(kCategoryTab);
    ASSERT_TRUE(showsPageWithNoWayBack(kCategoryTab));
    service().stop();
    showTab(kStoreTab);
    showTab(kCategoryTab);
    ASSERT_TRUE(showsFailurePage(kCategoryTab, false, "window-failure-category-reloaded"));
    ASSERT_EQ(service().start(port), port);
    retry(kCategoryTab);
    ASSERT_TRUE(showsPageWithNoWayBack(kCategoryTab));
    waitForRepaints();
    screenShows([](GdkPixbuf*) { return true; });
    saveShot("window-failure-category-retried-x" + std::to_string(GetParam()) + ".png");
}

// A store page with a link, the page it leads to, and a retry from the
// failure page between them: the retry takes the failure page's place, so
// the back arrow leads to the page shown before it.
TEST_P(StoreFailurePageWindowTest, aRetryThatWorksTakesTheFailurePagesPlaceSoBackShowsThePageBefore)
{
    service().queueReply("preference.index",
        bookservice::ScriptedReply::text(
            R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>书城首页</title></head>
<body style="margin:0;background:#f5f5f5"><a id=go href="/next.html"
style="display:block;height:120px;background:#3060c0;color:#fff;font-size:30px">下一页</a></body></html>)"));
    showStore();
    auto page = tabPage(kStoreTab);
    auto view = page->bookWebView();
    const int port = service().port();
    service().stop();
    click(placeOf(view, "#go"));
    ASSERT_TRUE(showsFailurePage(kStoreTab, true, "window-failure-after-page"));
    ASSERT_TRUE(view->canGoBack());

    ASSERT_EQ(service().start(port), port);
    service().queueReply("/next.html",
        bookservice::ScriptedReply::text(
            R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>下一页</title></head>
<body style="margin:0;background:#f5f5f5"><h1 style="margin:0;padding:10px;color:#d00000">内容</h1></body></html>)"));
    retry(kStoreTab);
    ASSERT_TRUE(waitFor([&] { return loaded(page) && view->title() == "下一页"; }, "the retried page"));
    ASSERT_TRUE(waitFor([&] { return page->navigationItem().leftBarButtonItem() != nullptr; }, "the arrow"));
    const ui::Point heading = placeOf(view, "h1");
    EXPECT_TRUE(screenShows([&](GdkPixbuf* frame) {
        int red = 0;
        for (double y = heading.y - 15; y < heading.y + 15; ++y)
            for (double x = 0; x < 120; ++x) {
                auto [r, g, b] = colourAt(frame, { x, y });
                red += r > 150 && g < 90 && b < 90;
            }
        return red > 20;
    })) << "the retried page's heading";
    saveShot("window-failure-retried-x" + std::to_string(GetParam()) + ".png");

    auto arrow = backButton(page);
    ASSERT_TRUE(arrow);
    click(*arrow);
    ASSERT_TRUE(waitFor([&] { return view->title() != "下一页" && !view->isLoading(); }, "back"));
    ASSERT_EQ(view->title(), "书城首页") << view->url();
    EXPECT_TRUE(waitFor([&] { return !view->showsLoadingSign(); }, "the sign's end"));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_TRUE(waitFor([&] { return !page->navigationItem().leftBarButtonItem(); }, "no back arrow"));
    const ui::Point link = placeOf(view, "#go");
    EXPECT_TRUE(screenShows([&](GdkPixbuf* frame) {
        return near(colourAt(frame, link), { 48, 96, 192 }, 12);
    })) << describeAt({ link });
    saveShot("window-failure-back-x" + std::to_string(GetParam()) + ".png");
}

INSTANTIATE_TEST_SUITE_P(AtScale, StoreFailurePageWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
