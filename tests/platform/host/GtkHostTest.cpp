#include "platform/host/GtkHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>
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
