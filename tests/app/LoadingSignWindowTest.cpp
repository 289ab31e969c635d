// The loading sign of a store page in the real GTK window, frame by frame:
// from a tap, every frame the window shows has the sign or the new page's
// content, never a page that looks blank in between, from the first frame
// after a tap inside the page too; and the sign ends with a page whose first
// screen is one flat colour too.
#include "platform/web/WebKitFirstPaint.h"
#include "platform/web/WebKitHome.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/EngineWindow.h"
#include "tests/support/HeldRoute.h"
#include "tests/support/WebProcesses.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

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

// Spins the loop until it runs idle work ranked below the default idle rank:
// by then no idle work of that rank is left, such as what the window's first
// frame queued and the steps that work queued, each from the one before.
::testing::AssertionResult waitForLowerIdle(const std::string& moment)
{
    bool ran = false;
    const guint idle = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer data) {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &ran, nullptr);
    auto result = waitFor([&] { return ran; }, moment);
    if (!ran)
        g_source_remove(idle);
    return result;
}

class LoadingSignWindowTest : public ScaledWindowFixture {
protected:
    // A new page's answer, held till a frame has shown the sign: on a busy
    // machine the window may paint no frame between the tap and a quick answer.
    std::shared_ptr<HeldRoute> holdAnswer(const std::string& route, const char* page)
    {
        auto answer = std::make_shared<HeldRoute>(route);
        m_answers.push_back(answer);
        auto reply = bookservice::ScriptedReply::text(page);
        reply.hold = [answer] { answer->waitHere(); };
        service().queueReply(route, reply);
        return answer;
    }
    void TearDown() override
    {
        for (auto& answer : m_answers)
            answer->open();
        ScaledWindowFixture::TearDown();
    }
    bool showsSign(GdkPixbuf* shot, const ui::Rect& area) const
    {
        // On the sign's square, beside its spinner.
        auto [r, g, b] = colourAt(shot, { area.midX() - 30, area.midY() });
        return r < 128 && std::abs(r - g) < 8 && std::abs(g - b) < 8;
    }
    // The tab whose title and picture show the selected orange, or -1.
    int selectedTab(GdkPixbuf* shot) const
    {
        int best = -1, most = 8;
        for (int tab = 0; tab < 4; ++tab) {
            int orange = 0;
            for (double y = 667 - 47; y < 667 - 2; y += 1)
                for (double x = tab * 375.0 / 4 + 4; x < (tab + 1) * 375.0 / 4 - 4; x += 1)
                    orange += near(colourAt(shot, { x, y }), { 237, 148, 75 }, 40);
            if (orange > most) {
                most = orange;
                best = tab;
            }
        }
        return best;
    }
    // The first page's blue link at its top.
    bool showsLink(GdkPixbuf* shot, const ui::Rect& area) const
    {
        return near(colourAt(shot, { 300, area.y() + 100 }), { 48, 96, 192 }, 12);
    }
    // The new page's red heading at its top.
    bool showsContent(GdkPixbuf* shot, const ui::Rect& area) const
    {
        int red = 0;
        for (double y = area.y(); y < area.y() + 90; y += 1)
            for (double x = 0; x < 200; x += 1) {
                auto [r, g, b] = colourAt(shot, { x, y });
                red += r > 150 && g < 90 && b < 90;
            }
        return red > 20;
    }
    // Waits for a frame after the `painted`th and keeps what the X server shows then.
    ::testing::AssertionResult grabFrameAfter(int painted)
    {
        auto painting = waitFor(
            [&] {
                g_main_context_iteration(nullptr, FALSE);
                return window.paintCount() > painted;
            },
            "a frame after the tap");
        if (painting) {
            if (last)
                g_object_unref(last);
            last = grab();
        }
        return painting;
    }
    // Each frame the window paints while `counts` says so, looked at on the
    // X server as soon as it is painted, until the content has shown alone
    // for a few frames; `each` runs at every turn of the loop (a frame or not).
    struct Frames {
        std::vector<std::string> seen;
        bool signSeen = false;
        bool blank = false; // a frame after the sign's first with neither the sign nor the content
        bool firstHasSign = false;
        int alone = 0;
    };
    // `loaded` tells the page loaded: the new page's content unless given.
    Frames sampleFrames(
        const ui::Rect& area, const std::function<void(const Frames&)>& each,
        const std::function<bool()>& counts = [] { return true; },
        std::function<bool(GdkPixbuf*)> loaded = {})
    {
        if (!loaded)
            loaded = [&](GdkPixbuf* shot) { return showsContent(shot, area); };
        Frames frames;
        int painted = window.paintCount();
        const auto guard = guardDeadline();
        while (frames.alone < 3 && std::chrono::steady_clock::now() < guard) {
            if (frames.alone > 0)
                ui::Application::shared().setNeedsDisplay(); // frames after the content's first
            g_main_context_iteration(nullptr, TRUE);
            each(frames);
            if (window.paintCount() == painted)
                continue;
            painted = window.paintCount();
            if (!counts())
                continue;
            if (last)
                g_object_unref(last);
            last = grab();
            const bool sign = showsSign(last, area), content = loaded(last);
            if (frames.seen.empty())
                frames.firstHasSign = sign;
            frames.seen.push_back(std::string(sign ? "sign" : "") + (sign && content ? "+" : "")
                + (content ? "content" : "") + (!sign && !content ? "blank" : ""));
            if (sign && !frames.signSeen)
                saveShot("window-loading-sign-x" + std::to_string(GetParam()) + ".png");
            frames.signSeen = frames.signSeen || sign;
            frames.blank = frames.blank || (frames.signSeen && !sign && !content);
            frames.alone += content && !sign ? 1 : 0;
        }
        return frames;
    }

private:
    std::vector<std::shared_ptr<HeldRoute>> m_answers;
};

// The engine tells of the page's first content before the window may show it:
// here the redraws of the engine's window are held when the page reports its
// content, so the lag is certain. The sign holds until the picture shows the
// content, and goes within a few frames of the engine after the report.
TEST_P(LoadingSignWindowTest, fromALinkTheSignHoldsUntilThePictureShowsThePagesContent)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kFirstPage));
    auto answer = holdAnswer("/next.html", kNextPage);
    showStore();
    auto webView = storePage()->bookWebView();
    ASSERT_TRUE(webView->hasPicture());
    testsupport::EngineWindow engine(*webView);
    ASSERT_TRUE(engine.found());
    const ui::Rect area = webView->convertRectTo(webView->bounds(), nullptr);
    bool reported = false, signAtReport = false, ended = false;
    long long reportedAt = 0, endedAt = 0;
    // The report of the new page's load, as the engine hears it (the first
    // page's came before the tap): the picture is released then.
    engine.onReport = [&](const testsupport::EngineWindow::Report& report) {
        if (reported || !report.url.ends_with("/next.html"))
            return;
        reported = true;
        signAtReport = webView->showsLoadingSign();
        reportedAt = report.frame;
        engine.holdPicture(false);
    };
    engine.holdPicture(true);
    click({ 187, area.y() + 60 });
    const Frames frames = sampleFrames(area, [&](const Frames& sampled) {
        if (sampled.signSeen)
            answer->open();
        if (reported && !ended && !webView->showsLoadingSign()) {
            ended = true;
            endedAt = engine.frames();
        }
    });
    engine.holdPicture(false);
    const std::string seen = ::testing::PrintToString(frames.seen);
    saveShot("window-loading-sign-last-frame-x" + std::to_string(GetParam()) + ".png");
    ASSERT_EQ(frames.alone, 3) << seen;
    ASSERT_TRUE(reported);
    EXPECT_TRUE(signAtReport) << "the sign went with the report, before the picture showed the page";
    EXPECT_TRUE(frames.signSeen) << seen;
    EXPECT_FALSE(frames.blank) << "a frame with neither the sign nor the content: " << seen;
    EXPECT_LE(endedAt - reportedAt, web::WebKitFirstPaint::kFramesAfterReport);
    EXPECT_TRUE(webView->hasDrawnContent());
}

// A store tab's web view has nothing to show until its page draws, and the
// engine starts the page's load some frames after the app asks for it (the
// first one after launch, its web process too): the sign is there from the
// first frame that shows the tab's web view, when first shown and when the
// tab, tapped again, reloads into a fresh one.
TEST_P(LoadingSignWindowTest, aTappedTabShowsTheSignFromTheFirstFrameOfItsWebView)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "tapped again" : "first shown");
        auto answer = holdAnswer("preference.index", round ? kNextPage : kFirstPage);
        const auto old = storePage() ? storePage()->bookWebView() : nullptr;
        const ui::Rect area { 0, 64, 375, 667 - 64 - 49 };
        clickTab(1);
        const Frames frames = sampleFrames(
            area,
            [&](const Frames& sampled) {
                if (sampled.signSeen)
                    answer->open();
            },
            [&] { return storePage() && storePage()->bookWebView() && storePage()->bookWebView() != old; },
            [&](GdkPixbuf* shot) { return round ? showsContent(shot, area) : showsLink(shot, area); });
        const std::string seen = ::testing::PrintToString(frames.seen);
        ASSERT_EQ(frames.alone, 3) << seen;
        EXPECT_TRUE(frames.firstHasSign) << seen;
        EXPECT_FALSE(frames.blank) << "a frame with neither the sign nor the content: " << seen;
    }
}

// The web engine starts in idle time after the window's first frame, before
// any page asks for it, so the first tap on a web tab holds the main loop no
// longer than a later one: the first frame after it shows the tab selected
// and the sign over its page. The warm-up's steps are idle work of the
// default rank that the first frame's own starts, so they have all run, and
// its view has asked for its page, once the loop first gets to idle work
// ranked below; the web process starts some time after that ask.
TEST_P(LoadingSignWindowTest,
    theEngineStartsBeforeAnyPageAndTheFirstFrameAfterTheFirstWebTabsTapShowsItAndTheSign)
{
    ASSERT_TRUE(waitForLowerIdle("the loop's idle time after the first frame"));
    ASSERT_TRUE(webEngine.isWarm())
        << "the loop went idle after the first frame with the engine's warm-up not run";
    ASSERT_TRUE(web::WebKitHome::viewToShareWith(web::WebKitHome::context()))
        << "the warm-up made no view for the home's pages to join";
    ASSERT_TRUE(waitFor([] { return !runningWebProcesses().empty(); }, "the warm view's web process"));
    EXPECT_EQ(tabs()->selectedIndex(), 0u);
    auto answer = holdAnswer("preference.index", kFirstPage);
    const int painted = window.paintCount();
    clickTab(1);
    ASSERT_TRUE(grabFrameAfter(painted));
    saveShot("window-first-web-tab-first-frame-x" + std::to_string(GetParam()) + ".png");
    const ui::Rect area { 0, 64, 375, 667 - 64 - 49 };
    EXPECT_EQ(selectedTab(last), 1);
    EXPECT_TRUE(showsSign(last, area)) << describeAt({ { area.midX() - 30, area.midY() } });
    answer->open();
    EXPECT_TRUE(waitFor([&] { return loaded(storePage()); }, "the store page's content drawn"));
}

// The engine hears of a tap's navigation only once the click has been to its
// web process and back. The first frame after a tap on a link, or on the
// failure page's 重新加载, shows the sign all the same: here the web
// processes are held still from the lift on, so nothing the page says can
// come before that frame. The finger rests on the link first (the app has
// looked under it), or lifts at once.
TEST_P(LoadingSignWindowTest, theFirstFrameAfterATapOnALinkOrOnRetryShowsTheSign)
{
    service().queueReply("preference.index", bookservice::ScriptedReply::text(kFirstPage));
    showStore();
    auto page = storePage();
    auto webView = page->bookWebView();
    const ui::Rect area = webView->convertRectTo(webView->bounds(), nullptr);
    const ui::Point link { 187, area.y() + 60 };
    HeldWebProcesses held;
    auto tapHeld = [&](ui::Point at, bool rested, const std::string& shot) {
        webView->resignFirstResponder();
        if (rested) {
            pointerAt(at, { "mousedown", "1" });
            gdk_display_sync(gdk_display_get_default());
            window.pump();
            evaluate(webView, "0"); // sent after the look under the finger, answered after it
            held.hold();
            pointerAt(at, { "mouseup", "1" });
        } else {
            held.hold();
            click(at);
        }
        ASSERT_TRUE(held.holding());
        // The app has taken the lift: a tap makes the page the first responder.
        ASSERT_TRUE(waitFor(
            [&] {
                g_main_context_iteration(nullptr, FALSE);
                return webView->isFirstResponder();
            },
            "the tap"));
        const int painted = window.paintCount();
        ui::Application::shared().setNeedsDisplay();
        ASSERT_TRUE(grabFrameAfter(painted));
        saveShot(shot + "-x" + std::to_string(GetParam()) + ".png");
        EXPECT_TRUE(showsSign(last, area)) << describeAt({ { area.midX() - 30, area.midY() } });
        held.release();
    };
    auto showsNext = [&] {
        return waitFor(
            [&] { return loaded(page) && webView->title() == "下一页" && !webView->showsLoadingSign(); },
            "the next page drawn");
    };
    auto showsFirst = [&] {
        return waitFor(
            [&] { return loaded(page) && webView->title() == "书城" && !webView->showsLoadingSign(); },
            "the first page drawn");
    };

    for (bool rested : { true, false }) {
        SCOPED_TRACE(rested ? "a link, the finger rested" : "a link, lifted at once");
        service().queueReply("/next.html", bookservice::ScriptedReply::text(kNextPage));
        tapHeld(link, rested, rested ? "window-link-tap-rested" : "window-link-tap");
        ASSERT_TRUE(showsNext());
        webView->goBack();
        ASSERT_TRUE(showsFirst());
    }

    SCOPED_TRACE("重新加载");
    const int port = service().port();
    service().stop();
    click(link);
    ASSERT_TRUE(waitFor(
        [&] {
            return webView->title() == "加载失败" && !webView->isLoading() && !webView->showsLoadingSign();
        },
        "the failure page"));
    const ui::Point retry = placeOf(webView, "a.retry");
    ASSERT_GE(retry.x, 0);
    ASSERT_EQ(service().start(port), port);
    service().queueReply("/next.html", bookservice::ScriptedReply::text(kNextPage));
    tapHeld(retry, true, "window-retry-tap");
    EXPECT_TRUE(showsNext());
}

// A page whose first screen is one flat colour (white text on white) ends
// the sign as any other does, a few frames of the engine after it tells of
// its content.
TEST_P(LoadingSignWindowTest, aPageOfOneFlatColourEndsTheSign)
{
    // Held till the engine's window is watched, so its report is heard.
    auto answer = holdAnswer("preference.index",
        R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>书城</title></head>
<body style="margin:0;background:#fff"><h1 style="margin:0;padding:10px;color:#fff;font-size:60px">内容</h1></body></html>)");
    clickTab(1);
    ASSERT_TRUE(waitForTab(1));
    auto webView = storePage()->bookWebView();
    ASSERT_TRUE(waitFor([&] { return webView->hasPicture(); }, "the view's first drawing"));
    testsupport::EngineWindow engine(*webView);
    ASSERT_TRUE(engine.found());
    answer->open();
    long long reportedAt = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            if (reportedAt < 0 && !engine.reports().empty())
                reportedAt = engine.reports().front().frame;
            return reportedAt >= 0 && !webView->showsLoadingSign();
        },
        "the sign's end"));
    EXPECT_LE(engine.frames() - reportedAt, web::WebKitFirstPaint::kFramesAfterReport);
    EXPECT_TRUE(waitFor([&] { return loaded(storePage()); }, "the page loaded"));
    const ui::Rect area = webView->convertRectTo(webView->bounds(), nullptr);
    EXPECT_TRUE(screenShows([&](GdkPixbuf* shot) { return !showsSign(shot, area); }));
    saveShot("window-one-colour-page-x" + std::to_string(GetParam()) + ".png");
}

INSTANTIATE_TEST_SUITE_P(AtScale, LoadingSignWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
