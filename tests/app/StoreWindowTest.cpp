// The store pages in the real GTK window, driven by real mouse clicks and keys
// (xdotool) and checked on screenshots of the test's own X server.
#include "tests/app/WindowFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class StoreWindowTest : public WindowFixture { };

// A store page with a plain look, so what lies over it is plain to see: a
// blue band at its top, then pale blue, and a text field.
constexpr const char* kPlainPage
    = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>书城</title></head>
<body style="margin:0;background:#e0f0ff"><div style="height:10px;background:#0000ff;color:#0000ff;font-size:8px;text-align:right">.</div>
<input id="field" style="margin:40px 20px;width:300px;height:40px;font-size:20px">
<div style="height:2000px"></div></body></html>)";

TEST_F(StoreWindowTest, withTheStoreTabShownAClickOnEachTabBarItemSwitchesTabs)
{
    for (std::size_t target : { 0u, 2u, 3u, 1u }) {
        SCOPED_TRACE(target);
        showStore();
        clickTab(target);
        ASSERT_TRUE(waitForTab(target));
        ASSERT_FALSE(tabs()->tabBar()->isHidden());
    }
}

TEST_F(StoreWindowTest, aStorePageStartsBelowTheNavigationBarAndLeavesTheTabBarInPlace)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kPlainPage));
    showStore();
    auto webView = storePage()->bookWebView();
    ui::Rect frame = webView->convertRectTo(webView->bounds(), nullptr);
    EXPECT_EQ(frame.origin, (ui::Point { 0, 64 }));
    EXPECT_EQ(frame.size, (ui::Size { 375, 667 - 64 - 49 }));
    const std::tuple<int, int, int> blue { 0, 0, 255 }, pale { 224, 240, 255 };
    bool shown = screenShows([&](GdkPixbuf* shot) {
        return near(pixel(shot, 187, 66), blue) && near(pixel(shot, 187, 72), blue)
            && near(pixel(shot, 187, 80), pale, 8) && near(pixel(shot, 10, 600), pale, 8);
    });
    saveShot("window-store-page.png");
    ASSERT_TRUE(shown) << describe({ { 187, 66 }, { 187, 72 }, { 187, 80 }, { 10, 600 } });
    // The navigation bar above the page and the tab bar below it are the app's own.
    EXPECT_FALSE(near(pixel(last, 187, 60), blue)) << describe({ { 187, 60 } });
    EXPECT_TRUE(near(pixel(last, 2, 667 - 30), { 255, 255, 255 }, 6)) << describe({ { 2, 637 } });
}

TEST_F(StoreWindowTest, anIndicatorShownOverAStorePageIsVisible)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kPlainPage));
    showStore();
    // The page is on screen (wherever its top may be).
    const std::tuple<int, int, int> pale { 224, 240, 255 };
    ASSERT_TRUE(screenShows([&](GdkPixbuf* shot) { return near(pixel(shot, 187, 333), pale, 8); }))
        << describe({ { 187, 333 } });
    APNotificationCenter::showLoading();
    settle(0.5);
    // The indicator's dark square at the middle of the screen.
    auto darkSquare = [&](GdkPixbuf* shot) {
        int dark = 0;
        for (int y = 333 - 30; y < 333 + 30; ++y)
            for (int x = 187 - 30; x < 187 + 30; ++x) {
                auto [r, g, b] = pixel(shot, x, y);
                dark += r < 90 && g < 90 && b < 90 ? 1 : 0;
            }
        return dark > 60 * 60 / 2;
    };
    bool shown = screenShows(darkSquare);
    saveShot("window-store-indicator.png");
    EXPECT_TRUE(shown) << describe({ { 187, 333 }, { 160, 310 } });
    APNotificationCenter::hideLoading();
}

TEST_F(StoreWindowTest, fromTheStoreToABooksDetailPageAndBackEveryTabIsReachable)
{
    // Something of the page's own, not only a background, between the bars.
    auto showsAPage = [](GdkPixbuf* shot) {
        int inked = 0;
        for (int y = 64; y < 667 - 49; y += 2)
            for (int x = 0; x < 375; x += 2) {
                auto [r, g, b] = pixel(shot, x, y);
                inked += std::max({ r, g, b }) - std::min({ r, g, b }) > 40 || std::max({ r, g, b }) < 150;
            }
        return inked > 2000;
    };
    showStore();
    auto webView = storePage()->bookWebView();
    // The first book of the page's grid, where it is on screen.
    foundation::Value rect = foundation::Value::parse(evaluate(webView,
        "(function(){var r=document.querySelector('.grid-book').getBoundingClientRect();"
        "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
    ASSERT_TRUE(rect.is_object()) << rect.dump();
    ui::Point book = webView->convertPointTo({ rect["x"].get<double>(), rect["y"].get<double>() }, nullptr);
    ASSERT_LT(book.y, 667 - 49);
    click(book);
    auto stack = tabStack(1);
    ASSERT_TRUE(waitFor([&] { return stack->viewControllers().size() == 2; }, kGuardSeconds));
    auto detail = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(stack->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(waitFor([&] { return loaded(detail); }, kGuardSeconds));
    settle(0.5);
    EXPECT_TRUE(screenShows(showsAPage)) << "the detail page is not drawn";
    saveShot("window-book-detail.png");

    auto button = backButton(detail);
    ASSERT_TRUE(button);
    click(button->convertPointTo({ button->bounds().midX(), button->bounds().midY() }, nullptr));
    ASSERT_TRUE(waitFor([&] { return stack->viewControllers().size() == 1; }, kGuardSeconds));
    settle(0.5);
    EXPECT_FALSE(tabs()->tabBar()->isHidden());
    EXPECT_TRUE(screenShows(showsAPage)) << "the store page is not drawn";
    saveShot("window-back-in-store.png");

    for (std::size_t target : { 0u, 1u, 2u, 3u, 0u }) {
        SCOPED_TRACE(target);
        clickTab(target);
        ASSERT_TRUE(waitForTab(target));
        settle(0.3);
    }
}

TEST_F(StoreWindowTest, typingInAPagesFieldGoesThroughTheInputMethod)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kPlainPage));
    showStore();
    auto webView = storePage()->bookWebView();
    // The field sits 50 to 90 points down the page.
    click(webView->convertPointTo({ 150, 70 }, nullptr));
    ASSERT_TRUE(waitFor(
        [&] { return evaluate(webView, "document.activeElement.id") == "\"field\""; }, kGuardSeconds));
    // Keys as typed, and a character composed by its code (the input method's own way).
    ASSERT_TRUE(run({ "xdotool", "type", "--delay", "0", "ab" }));
    ASSERT_TRUE(run({ "xdotool", "key", "--delay", "0", "ctrl+shift+u", "4", "e", "2", "d", "space" }));
    EXPECT_TRUE(
        waitFor([&] { return evaluate(webView, "document.getElementById('field').value") == "\"ab中\""; },
            kGuardSeconds))
        << evaluate(webView, "document.getElementById('field').value");
}

} // namespace
