#include "platform/host/GtkHost.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/PrivateDisplay.h"

#include <array>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

// On an X server of the program's own: what these tests read back of the
// screen, and the events they count, are then this window's alone.
class GtkHostTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        testsupport::UiTest::SetUp();
        ASSERT_TRUE(testsupport::PrivateDisplay::start())
            << "Xvfb did not start (bash scripts/setup installs it)";
    }
};

// What the X server shows of the window after its first paint is the view
// tree: the window's colour, and a box of another colour where it stands.
TEST_F(GtkHostTest, opensPaintsAndClosesTheWindow)
{
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::rgb(38, 38, 38));
    auto box = std::make_shared<ui::View>(ui::Rect { 100, 200, 50, 50 });
    box->setBackgroundColor(ui::Color::rgb(200, 40, 40));
    window->addSubview(box);
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    EXPECT_TRUE(gtk.isOpen());
    ASSERT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > 0; }));
    gtk.pump();
    gdk_display_sync(gdk_display_get_default());
    GdkWindow* area = gtk_widget_get_window(gtk_bin_get_child(GTK_BIN(gtk.widget())));
    auto pixel = [&](int x, int y) {
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(area, x, y, 1, 1);
        std::array<int, 3> rgb { -1, -1, -1 };
        if (shot) {
            const guchar* p = gdk_pixbuf_get_pixels(shot);
            rgb = { p[0], p[1], p[2] };
            g_object_unref(shot);
        }
        return rgb;
    };
    using Rgb = std::array<int, 3>;
    EXPECT_EQ(pixel(10, 10), (Rgb { 38, 38, 38 }));
    EXPECT_EQ(pixel(125, 225), (Rgb { 200, 40, 40 }));
    EXPECT_EQ(pixel(155, 225), (Rgb { 38, 38, 38 })) << "right of the box";
    EXPECT_EQ(pixel(370, 660), (Rgb { 38, 38, 38 })) << "the screen's far corner";
    gtk.close();
    EXPECT_FALSE(gtk.isOpen());
}

// What waits for the first frame runs once, after it, and not again with
// the frames that follow.
TEST_F(GtkHostTest, afterFirstFrameRunsOnceAfterTheFirstPaint)
{
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    int runs = 0, paintsAtRun = -1;
    gtk.afterFirstFrame = [&] {
        ++runs;
        paintsAtRun = gtk.paintCount();
    };
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(testsupport::waitFor([&] { return runs > 0; }, "the work after the first frame"));
    EXPECT_GE(paintsAtRun, 1);
    const int painted = gtk.paintCount();
    for (int frame = 1; frame <= 2; ++frame) {
        window->setNeedsDisplay();
        ASSERT_TRUE(testsupport::waitFor([&] {
            gtk.pump();
            return gtk.paintCount() >= painted + frame;
        }));
    }
    EXPECT_EQ(runs, 1);
    gtk.close();
}

// Animations move with the run loop's clock: while the (manual) clock stands
// still the frame cannot change, so the window paints it once and the loop
// rests instead of painting the same frame over and over.
TEST_F(GtkHostTest, aRunningAnimationPaintsAgainOnlyWhenTheClockMoves)
{
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::rgb(38, 38, 38));
    auto box = std::make_shared<ui::View>(ui::Rect { 0, 0, 50, 50 });
    box->setBackgroundColor(ui::Color::rgb(200, 40, 40));
    window->addSubview(box);
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    // The server's own reasons to paint (the window's mapping, exposure and
    // focus) come as events; a stretch with none of them shows the frame
    // tick's paints alone.
    int outside = 0;
    gdk_event_handler_set(
        [](GdkEvent* event, gpointer counter) {
            ++*static_cast<int*>(counter);
            gtk_main_do_event(event);
        },
        &outside, nullptr);
    struct Restore {
        ~Restore()
        {
            gdk_event_handler_set(reinterpret_cast<GdkEventFunc>(gtk_main_do_event), nullptr, nullptr);
        }
    } restore;
    auto settled = [&] {
        gdk_display_sync(gdk_display_get_default());
        gtk.pump();
    };
    ASSERT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > 0; }));
    ui::View::animate(10, [&] { box->setFrame({ 300, 600, 50, 50 }); });
    const int first = gtk.paintCount();
    advance(0.1);
    ASSERT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > first; }));
    ASSERT_TRUE(ui::Animator::shared().hasRunningAnimations());
    settled();
    // Enough turns of the loop for many of the window's frame ticks, in a
    // stretch in which nothing outside asked for a paint.
    int painted = 0;
    for (int stretch = 0; stretch < 20; ++stretch) {
        outside = 0;
        painted = gtk.paintCount();
        for (int i = 0; i < 60; ++i)
            g_main_context_iteration(nullptr, TRUE);
        if (outside == 0)
            break;
        settled();
    }
    // A window painted on every tick never rests: each paint brings an expose back.
    ASSERT_EQ(outside, 0) << "no stretch without events: the window kept painting";
    EXPECT_LE(gtk.paintCount(), painted + 1) << "frames painted on a clock that stood still";

    const int before = gtk.paintCount();
    advance(0.1);
    EXPECT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > before; }))
        << "no paint after the clock moved";
    gtk.close();
}

// What the app throws while GTK calls it (a touch handler here) is logged as
// the run loop logs its jobs', and the window goes on: the next press is a
// touch again.
TEST_F(GtkHostTest, aTouchHandlerThatThrowsIsLoggedAndTheNextPressIsATouch)
{
    struct Throwing : ui::View {
        using View::View;
        int began = 0;
        void touchesBegan(const ui::Touches&) override
        {
            if (++began == 1)
                throw std::runtime_error("a touch handler failed");
        }
    };
    std::vector<std::string> lines;
    auto sink = foundation::Log::addSink([&](foundation::Log::Level level, const std::string& line) {
        if (level == foundation::Log::Level::Error)
            lines.push_back(line);
    });
    auto window = std::make_shared<ui::Window>();
    auto view = std::make_shared<Throwing>(ui::Rect { 0, 0, 200, 200 });
    window->addSubview(view);
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > 0; }));
    GtkWidget* area = gtk_bin_get_child(GTK_BIN(gtk.widget()));
    auto send = [&](GdkEventType type) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        event->button.button = 1;
        event->button.x = event->button.y = 50;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(area, event);
        gdk_event_free(event);
    };
    for (int press = 0; press < 2; ++press) {
        send(GDK_BUTTON_PRESS);
        send(GDK_BUTTON_RELEASE);
    }
    EXPECT_EQ(view->began, 2);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("A toolkit callback threw ")) << lines[0];
    gtk.close();
}

// A still screen whose paint fails again when it is painted again (GTK hands
// the window a broken context twice in a row) is painted once the context
// works, without any input or change asking for it.
TEST_F(GtkHostTest, aStillScreenWhosePaintFailsTwiceIsPaintedWithoutInput)
{
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::rgb(38, 38, 38));
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > 0; }));
    // Breaks the drawing area's context before the host draws with it.
    struct Breaking {
        GtkWidget* area;
        int draws;
    } breaking { gtk_bin_get_child(GTK_BIN(gtk.widget())), 2 };
    const guint draw = g_signal_lookup("draw", GTK_TYPE_WIDGET);
    const gulong hook = g_signal_add_emission_hook(
        draw, 0,
        [](GSignalInvocationHint*, guint count, const GValue* values, gpointer data) -> gboolean {
            auto* b = static_cast<Breaking*>(data);
            if (count == 2 && g_value_get_object(&values[0]) == b->area && b->draws > 0) {
                --b->draws;
                cairo_scale(static_cast<cairo_t*>(g_value_get_boxed(&values[1])), 0, 0);
            }
            return TRUE;
        },
        &breaking, nullptr);
    const int painted = gtk.paintCount();
    gtk_widget_queue_draw(breaking.area); // as when the server asks for the window again
    EXPECT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > painted; }))
        << "failed draws left: " << breaking.draws;
    EXPECT_EQ(breaking.draws, 0);
    g_signal_remove_emission_hook(draw, hook);
    gtk.close();
}

// A step of the real window's wheel over a list scrolls that list, the way
// the X server delivers it.
TEST_F(GtkHostTest, theWheelScrollsTheListUnderThePointer)
{
    auto window = std::make_shared<ui::Window>();
    auto list = std::make_shared<ui::ScrollView>(ui::Rect { 0, 100, 375, 400 });
    list->setContentSize({ 375, 4000 });
    window->addSubview(list);
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(testsupport::waitFor([&] { return gtk.paintCount() > 0; }));
    auto wheel = [&](double x, double y, GdkScrollDirection direction) {
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        GtkWidget* area = gtk_bin_get_child(GTK_BIN(gtk.widget()));
        event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        event->scroll.direction = direction;
        event->scroll.x = x;
        event->scroll.y = y;
        event->scroll.time = GDK_CURRENT_TIME;
        gdk_event_set_device(
            event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
        gtk.pump();
    };
    for (int i = 0; i < 3; ++i)
        wheel(200, 300, GDK_SCROLL_DOWN);
    EXPECT_EQ(list->contentOffset().y, 3 * host::GtkHost::kPointsPerWheelStep);
    wheel(200, 300, GDK_SCROLL_UP);
    EXPECT_EQ(list->contentOffset().y, 2 * host::GtkHost::kPointsPerWheelStep);
    wheel(200, 50, GDK_SCROLL_DOWN); // above the list
    EXPECT_EQ(list->contentOffset().y, 2 * host::GtkHost::kPointsPerWheelStep);
    gtk.close();
}
