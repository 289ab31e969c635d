// An RGBA colour with components 0...1, or an image tiled as a pattern.
// Colours from hexadecimal texts follow the app's one parsing rule (fromHex).
#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace ui {

class Image;

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;
    std::shared_ptr<const Image> pattern; // tiled instead of the components when set

    static Color rgb(int r, int g, int b, double a = 1)
    {
        return { r / 255.0, g / 255.0, b / 255.0, a, nullptr };
    }
    static Color white(double level, double a = 1) { return { level, level, level, a, nullptr }; }
    static Color black() { return white(0); }
    static Color clear() { return white(0, 0); }
    static Color gray() { return white(0.5); }
    static Color lightGray() { return white(2.0 / 3); }
    static Color darkGray() { return white(1.0 / 3); }
    static Color withPattern(std::shared_ptr<const Image> image);
    // "#RGB", "#RGBA", "#RRGGBB" or "#RRGGBBAA", the "#" optional; nothing for
    // any other length or a non-hexadecimal digit.
    static std::optional<Color> fromHex(const std::string& text);
    // 0xRRGGBB; the top byte is ignored.
    static Color fromHex(unsigned value, double a = 1);

    Color withAlpha(double a) const
    {
        Color c = *this;
        c.alpha = a;
        return c;
    }
    bool isClear() const { return !pattern && alpha <= 0; }
    // Components as 0-255 integers, for probes and dumps.
    int red255() const;
    int green255() const;
    int blue255() const;
    // Sets the colour (or the tiled pattern) as cairo's source, times `opacity`.
    void setSource(cairo_t* cr, double opacity = 1) const;
    bool operator==(const Color& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha && pattern == o.pattern;
    }
};

// Linear interpolation of the components, for animations.
Color mix(const Color& from, const Color& to, double t);

} // namespace ui
