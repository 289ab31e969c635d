#include "platform/host/GtkHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>
#include <glib.h>
#include <gtest/gtest.h>

class GtkHostTest : public testsupport::UiTest { };

// Runs under xvfb-run; without a display there is no window to open.
TEST_F(GtkHostTest, opensPaintsAndClosesTheWindow)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::rgb(38, 38, 38));
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    EXPECT_TRUE(gtk.isOpen());
    EXPECT_TRUE(foundation::RunLoop::runUntil([&] { return gtk.paintCount() > 0; }, 10));
    gtk.close();
    EXPECT_FALSE(gtk.isOpen());
}

// Animations move with the run loop's clock: while the (manual) clock stands
// still the frame cannot change, so the window paints it once and the loop
// rests instead of painting the same frame over and over.
TEST_F(GtkHostTest, aRunningAnimationPaintsAgainOnlyWhenTheClockMoves)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    auto window = std::make_shared<ui::Window>();
    window->setBackgroundColor(ui::Color::rgb(38, 38, 38));
    auto box = std::make_shared<ui::View>(ui::Rect { 0, 0, 50, 50 });
    box->setBackgroundColor(ui::Color::rgb(200, 40, 40));
    window->addSubview(box);
    window->makeKeyAndVisible();
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ui::View::animate(10, [&] { box->setFrame({ 300, 600, 50, 50 }); });
    advance(0.1);
    ASSERT_TRUE(foundation::RunLoop::runUntil([&] { return gtk.paintCount() > 0; }, 30));
    ASSERT_TRUE(ui::Animator::shared().hasRunningAnimations());
    // Enough turns of the loop for many of the window's frame ticks.
    const int painted = gtk.paintCount();
    for (int i = 0; i < 60; ++i)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_LE(gtk.paintCount(), painted + 1) << "frames painted on a clock that stood still";

    const int before = gtk.paintCount();
    advance(0.1);
    EXPECT_TRUE(foundation::RunLoop::runUntil([&] { return gtk.paintCount() > before; }, 30))
        << "no paint after the clock moved";
    gtk.close();
}
