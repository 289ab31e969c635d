// The device's screen: its size in points and its scale (pixels per point).
// A phone of 375 x 667 points at scale 2 unless a host or test sets otherwise.
#pragma once

#include "platform/ui/Geometry.h"

#include <algorithm>

namespace ui {

class Screen {
public:
    static Screen& main();

    Rect bounds() const { return { 0, 0, m_size.width, m_size.height }; }
    double scale() const { return m_scale; }
    // The thinnest line drawn: one pixel, and no wider than a point.
    double hairline() const { return 1 / std::max(1.0, m_scale); }
    // The current mode's size in pixels.
    Size pixelSize() const { return { m_size.width * m_scale, m_size.height * m_scale }; }
    // The current mode's size in pixels.
    void setSize(Size size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }
    // Screen brightness 0...1; the reader dims itself instead, but the device has one.
    double brightness() const { return m_brightness; }
    void setBrightness(double brightness) { m_brightness = brightness; }

private:
    Screen() = default;
    Size m_size { 375, 667 };
    double m_scale = 2;
    double m_brightness = 0.5;
};

} // namespace ui
