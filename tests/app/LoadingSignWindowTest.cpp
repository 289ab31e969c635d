// The loading sign of a store page in the real GTK window, frame by frame:
// from a tap on a link, every frame the window shows has the sign or the new
// page's content, never a page that looks blank in between.
#include "tests/app/WindowFixture.h"
#include "tests/support/HeldRoute.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class LoadingSignWindowTest : public ScaledWindowFixture { };

// A store tab's page whose link fills its top, and the page it leads to, whose
// content is a red heading at its top, clear of the sign in the middle.
constexpr const char* kFirstPage
    = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>书城</title></head>
<body style="margin:0;background:#f5f5f5"><a id=go href="/next.html"
style="display:block;height:120px;background:#3060c0;color:#fff;font-size:30px">下一页</a></body></html>)";
constexpr const char* kNextPage
    = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>下一页</title></head>
<body style="margin:0;background:#f5f5f5"><h1 style="margin:0;padding:10px;color:#d00000;font-size:60px">内容</h1>
</body></html>)";

// The engine tells of the page's first content before the window can show
// it, and a page can finish loading before it first draws: the sign stays
// until the frame that carries the content. The new page's answer is held
// till a frame has shown the sign: on a busy machine the window may paint no
// frame between the tap and a quick answer.
TEST_P(LoadingSignWindowTest, fromTheTapEveryFrameShowsTheSignOrThePagesContent)
{
    auto answer = std::make_shared<HeldRoute>("/next.html");
    struct Opener {
        std::shared_ptr<HeldRoute> held;
        ~Opener() { held->open(); }
    } opener { answer };
    auto next = bookservice::ScriptedReply::text(kNextPage);
    next.hold = [answer] { answer->waitHere(); };
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kFirstPage));
    service().queueReply("/next.html", next);
    showStore();
    auto webView = storePage()->bookWebView();
    const ui::Rect area = webView->convertRectTo(webView->bounds(), nullptr);
    const ui::Point middle { area.midX(), area.midY() };
    const ui::Point beside { middle.x - 30, middle.y }; // on the sign's square, beside its spinner
    auto showsSign = [&](GdkPixbuf* shot) {
        auto [r, g, b] = colourAt(shot, beside);
        return r < 128 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
    };
    auto showsContent = [&](GdkPixbuf* shot) {
        int red = 0;
        for (double y = area.y(); y < area.y() + 90; y += 1)
            for (double x = 0; x < 200; x += 1) {
                auto [r, g, b] = colourAt(shot, { x, y });
                red += r > 150 && g < 90 && b < 90;
            }
        return red > 20;
    };
    // Each frame the window paints from the tap on, looked at on the X
    // server as soon as it is painted, until the content has shown alone for
    // a few frames.
    std::vector<std::string> frames;
    bool signSeen = false, blank = false;
    int alone = 0;
    int painted = window.paintCount();
    click({ 187, area.y() + 60 });
    const auto guard = std::chrono::steady_clock::now() + std::chrono::duration<double>(kGuardSeconds);
    while (alone < 3 && std::chrono::steady_clock::now() < guard) {
        if (alone > 0)
            ui::Application::shared().setNeedsDisplay(); // frames after the content's first
        g_main_context_iteration(nullptr, TRUE);
        if (window.paintCount() == painted)
            continue;
        painted = window.paintCount();
        if (last)
            g_object_unref(last);
        last = grab();
        const bool sign = showsSign(last), content = showsContent(last);
        frames.push_back(std::string(sign ? "sign" : "") + (sign && content ? "+" : "")
            + (content ? "content" : "") + (!sign && !content ? "blank" : ""));
        signSeen = signSeen || sign;
        if (signSeen)
            answer->open();
        blank = blank || (signSeen && !sign && !content);
        alone += content && !sign ? 1 : 0;
    }
    const std::string seen = ::testing::PrintToString(frames);
    saveShot("window-loading-sign-last-frame.png");
    ASSERT_EQ(alone, 3) << seen;
    EXPECT_TRUE(signSeen) << seen;
    EXPECT_FALSE(blank) << "a frame with neither the sign nor the content: " << seen;
    EXPECT_TRUE(webView->hasDrawnContent());
}

INSTANTIATE_TEST_SUITE_P(AtScale, LoadingSignWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
