// Fixture for view-layer tests: a fresh home, the manual clock, no windows,
// and the default phone screen.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "tests/support/TestHome.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <tuple>

namespace testsupport {

// No windows, and the default phone screen: 375 x 667 points at scale 2.
inline void usePhoneScreen()
{
    ui::Application::shared().reset();
    ui::Screen::main().setSize({ 375, 667 });
    ui::Screen::main().setScale(2);
}

class UiTest : public TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        usePhoneScreen();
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

// An expected colour at a point of a shot, named for the failure message.
struct PixelProbe {
    const char* name;
    int x, y; // multiplied by the scale given to expectProbes
    std::tuple<int, int, int> rgb;
};

// Each probe's pixel at (x * scale, y * scale) matches within `tolerance` per channel.
inline void expectProbes(
    const ui::Image& shot, std::initializer_list<PixelProbe> probes, int scale, int tolerance)
{
    for (const auto& p : probes) {
        SCOPED_TRACE(p.name);
        auto [r, g, b] = rgbOf(shot.pixel(p.x * scale, p.y * scale));
        auto [er, eg, eb] = p.rgb;
        EXPECT_NEAR(r, er, tolerance);
        EXPECT_NEAR(g, eg, tolerance);
        EXPECT_NEAR(b, eb, tolerance);
    }
}

// How many pixels inside `points` (scaled to the shot's pixels) `ink` accepts.
inline int inkedPixels(
    const ui::Image& shot, ui::Rect points, int scale, const std::function<bool(int, int, int)>& ink)
{
    int count = 0;
    for (int y = int(points.minY() * scale); y < int(points.maxY() * scale); ++y)
        for (int x = int(points.minX() * scale); x < int(points.maxX() * scale); ++x) {
            auto [r, g, b] = rgbOf(shot.pixel(x, y));
            count += ink(r, g, b) ? 1 : 0;
        }
    return count;
}

} // namespace testsupport
