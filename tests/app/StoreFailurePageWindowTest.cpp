// The store's failure page in the real GTK window and engine, walked with
// real clicks as a user would, with the book stand-in stopped and started:
// tabs left on a failure page and come back to, 重新加载 and the back arrow,
// and a link's failure page after a retry, on the store's own page and on a
// side-menu page, left by 返回 and by the bar's arrow.
#include "platform/ui/SideMenuController.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/EngineWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    // The tab's page shows the failure page, drawn in the window with its
    // 重新加载 (orange) and, when `offersBack`, its 返回; the sign gone.
    ::testing::AssertionResult showsFailurePage(std::size_t tab, bool offersBack, const std::string& shot)
    {
        return showsFailurePage(tabPage(tab), offersBack, shot);
    }
    ::testing::AssertionResult showsFailurePage(const std::shared_ptr<RCBookWebViewBaseViewController>& page,
        bool offersBack, const std::string& shot)
    {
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
        // On the sign's square (its middle is the view's), in the gap above
        // 重新加载: the page's background there, wherever the view begins.
        const ui::Point besideSpinner { area.midX() - 30,
            std::clamp(retry.y - 34, area.midY() - web::WebView::kLoadingSignSide / 2 + 4,
                area.midY() + web::WebView::kLoadingSignSide / 2 - 4) };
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
    void retry(std::size_t tab) { retry(tabPage(tab)); }
    void retry(const std::shared_ptr<RCBookWebViewBaseViewController>& page)
    {
        const ui::Point at = placeOf(page->bookWebView(), "a.retry");
        ASSERT_GE(at.x, 0);
        click(at);
    }
    // The same click, with the web processes held while the app decides it,
    // so the retry the app asks for and its refusal of 重新加载's own
    // address reach the page together, as on a busy machine.
    void retryHeld(const std::shared_ptr<RCBookWebViewBaseViewController>& page)
    {
        ASSERT_TRUE(decideHeld(*page->bookWebView(), "http://reload/", [&] { retry(page); }));
    }
    // A real click on the failure page's 返回.
    void goBackFromFailurePage(const std::shared_ptr<RCBookWebViewBaseViewController>& page)
    {
        const ui::Point at = placeOf(page->bookWebView(), "a.back");
        ASSERT_GE(at.x, 0);
        click(at);
    }
    // A real click on an element of the page shown, brought into view first.
    void clickElement(
        const std::shared_ptr<RCBookWebViewBaseViewController>& page, const std::string& selector)
    {
        evaluate(page->bookWebView(),
            "document.querySelector('" + selector + "').scrollIntoView({block:'center'}),0");
        const ui::Point at = placeOf(page->bookWebView(), selector);
        ASSERT_GE(at.x, 0) << selector;
        click(at);
    }
    // The page at `url` loaded and drawn again, not the failure page, with
    // `canGoBack` as its history says.
    ::testing::AssertionResult showsPageAt(const std::shared_ptr<RCBookWebViewBaseViewController>& page,
        const std::string& url, bool canGoBack, const std::string& shot,
        const std::function<bool(GdkPixbuf*)>& looks = nullptr)
    {
        auto view = page->bookWebView();
        if (!waitFor(
                [&] {
                    return loaded(page) && view->url() == url && view->title() != "加载失败"
                        && !view->showsLoadingSign();
                },
                "the page"))
            return ::testing::AssertionFailure()
                << "the page is not shown: '" << view->title() << "' at " << view->url();
        waitForRepaints();
        const bool drawn = screenShows([&](GdkPixbuf* frame) { return !looks || looks(frame); });
        saveShot(shot + "-x" + std::to_string(GetParam()) + ".png");
        if (!drawn)
            return ::testing::AssertionFailure() << "the page is not on screen";
        if (view->canGoBack() != canGoBack)
            return ::testing::AssertionFailure()
                << (canGoBack ? "the history does not go back" : "the history goes back");
        return ::testing::AssertionSuccess();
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

// The walk of a user on the store's own page, with the book stand-in stopped
// and started: 书城 and 分类 shown once; the service stops, and 分类 and
// 书城, tapped, show failure pages of their fresh views that offer only
// 重新加载; the service starts and 重新加载 shows 书城, with no way back;
// the service stops, and 完本 (a link that loads in the same view) shows a
// failure page with 返回 and the bar's arrow, each of which shows 书城
// again. 重新加载 is decided with the web processes held. The page the
// retry showed once stood in no history when the page read the retry and
// its refusal together: its 完本 failure page offered 返回 while the
// history could not go back, the bar had no arrow, and 返回 did nothing.
TEST_P(StoreFailurePageWindowTest, aStoreRetriedAfterItsFirstLoadFailedIsWhereItsLinksFailurePageGoesBack)
{
    constexpr const char* kFinished = "a.entry[data-event=bookstore_finished]";
    showStore();
    showTab(kCategoryTab);
    ASSERT_TRUE(waitFor([&] { return loaded(tabPage(kCategoryTab)); }, "the categories' page"));
    const int port = service().port();
    service().stop();
    // A tab tapped again, or left, reloads into a fresh view.
    showTab(kCategoryTab);
    ASSERT_TRUE(showsFailurePage(kCategoryTab, false, "window-walk-category"));
    EXPECT_FALSE(tabPage(kCategoryTab)->bookWebView()->canGoBack());
    showTab(kStoreTab);
    showTab(kStoreTab);
    ASSERT_TRUE(showsFailurePage(kStoreTab, false, "window-walk-store"));
    auto page = tabPage(kStoreTab);
    EXPECT_FALSE(page->bookWebView()->canGoBack());
    const std::string store = page->bookWebView()->url();

    ASSERT_EQ(service().start(port), port);
    retryHeld(page);
    ASSERT_TRUE(showsPageAt(page, store, false, "window-walk-store-retried"));
    EXPECT_TRUE(waitFor([&] { return !page->navigationItem().leftBarButtonItem(); }, "no back arrow"));

    service().stop();
    clickElement(page, kFinished);
    ASSERT_TRUE(showsFailurePage(page, true, "window-walk-finished-failed"));
    ASSERT_TRUE(page->bookWebView()->canGoBack()) << "返回 has no page to go back to";
    EXPECT_TRUE(waitFor([&] { return backButton(page) != nullptr; }, "the bar's back arrow"));
    goBackFromFailurePage(page);
    ASSERT_TRUE(showsPageAt(page, store, false, "window-walk-back"));
    EXPECT_TRUE(waitFor([&] { return !page->navigationItem().leftBarButtonItem(); }, "no back arrow"));

    clickElement(page, kFinished);
    ASSERT_TRUE(showsFailurePage(page, true, "window-walk-finished-failed-again"));
    ASSERT_TRUE(waitFor([&] { return backButton(page) != nullptr; }, "the bar's back arrow"));
    click(*backButton(page));
    ASSERT_TRUE(showsPageAt(page, store, false, "window-walk-arrow"));
    EXPECT_TRUE(waitFor([&] { return !page->navigationItem().leftBarButtonItem(); }, "no back arrow"));
    EXPECT_EQ(tabs()->selectedIndex(), kStoreTab) << "the arrow left the store";
}

// A side-menu web page with a link that loads in the same view.
constexpr const char* kMenuPage
    = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>新人礼包</title></head>
<body style="margin:0;background:#f5f5f5"><a id=go href="/store/next.html"
style="display:block;height:120px;background:#3060c0;color:#fff;font-size:30px">下一页</a></body></html>)";

// The same walk on a side-menu web page: opened while the service is down
// (a failure page with only 重新加载), 重新加载 once it is up (decided with
// the web processes held), then its link while the service is down again:
// the link's failure page goes back to the page by 返回 and by the bar's
// arrow, which once closed the whole screen.
TEST_P(
    StoreFailurePageWindowTest, aSideMenuPageRetriedAfterItsFirstLoadFailedIsWhereItsLinksFailurePageGoesBack)
{
    auto shelf = delegate->bookViewController()->bookshelfViewController();
    auto menuButton = backButton(shelf);
    ASSERT_TRUE(menuButton);
    click(*menuButton);
    ASSERT_TRUE(until([&] { return delegate->sideMenuViewController()->isMenuVisible(); }));
    // The service's menu, asked for at launch, has the web row.
    ASSERT_TRUE(until([&] { return host.findByText("新人礼包") != nullptr; }));
    const int port = service().port();
    service().stop();
    click(*host.findByText("新人礼包"));
    std::shared_ptr<DUVOLeftSideWebVCtrl> page;
    ASSERT_TRUE(until(
        [&] { return (page = std::dynamic_pointer_cast<DUVOLeftSideWebVCtrl>(topOfRoot())) != nullptr; }));
    ASSERT_TRUE(showsFailurePage(page, false, "window-menu-page-failed"));
    EXPECT_FALSE(page->bookWebView()->canGoBack());
    const std::string address = page->bookWebView()->url();
    // The page's blue link, under the bar.
    const auto linkShown = [this](GdkPixbuf* frame) {
        return near(colourAt(frame, { 187, 124 }), { 48, 96, 192 }, 12);
    };

    ASSERT_EQ(service().start(port), port);
    service().queueReply("/store/activity/newcomer", bookservice::ScriptedReply::text(kMenuPage));
    retryHeld(page);
    ASSERT_TRUE(showsPageAt(page, address, false, "window-menu-page-retried", linkShown));

    service().stop();
    clickElement(page, "#go");
    ASSERT_TRUE(showsFailurePage(page, true, "window-menu-link-failed"));
    ASSERT_TRUE(page->bookWebView()->canGoBack()) << "返回 has no page to go back to";
    goBackFromFailurePage(page);
    ASSERT_TRUE(showsPageAt(page, address, false, "window-menu-back", linkShown));

    clickElement(page, "#go");
    ASSERT_TRUE(showsFailurePage(page, true, "window-menu-link-failed-again"));
    auto arrow = backButton(page);
    ASSERT_TRUE(arrow);
    click(*arrow);
    ASSERT_TRUE(showsPageAt(page, address, false, "window-menu-arrow", linkShown));
    EXPECT_EQ(topOfRoot(), page) << "the arrow closed the page";
    // On the page itself, with nothing behind it, the arrow closes the page.
    click(*backButton(page));
    EXPECT_TRUE(until([&] { return topOfRoot() != page; })) << "the arrow did not close the page";
}

INSTANTIATE_TEST_SUITE_P(AtScale, StoreFailurePageWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
