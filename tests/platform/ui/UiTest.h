// Fixture for view-layer tests: a fresh home, the manual clock, no windows,
// and the default phone screen.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "tests/support/TestHome.h"

namespace testsupport {

class UiTest : public TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        ui::Application::shared().reset();
        ui::Screen::main().setSize({ 375, 667 });
        ui::Screen::main().setScale(2);
    }
    void TearDown() override
    {
        ui::Application::shared().reset();
        TestHome::TearDown();
    }
};

// 0xAARRGGBB as red, green, blue components for readable expectations.
inline std::tuple<int, int, int> rgbOf(unsigned pixel)
{
    return { int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff) };
}

} // namespace testsupport
