/*
 * Builds colours from hexadecimal input, blends them and hands them to cairo. Both parsers end in
 * the 0...1 components that drawing and blending use. A pattern image takes precedence over the
 * components when drawing and can't be interpolated.
 */
#include "platform/ui/Color.h"

#include "platform/foundation/HexDigit.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

    // Clamps before scaling, so out-of-range components stay in 0-255; 0.5 gives 127.5, rounded to
    // 128.
    int to255(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

} // namespace

Color Color::withPattern(std::shared_ptr<const Image> image)
{
    // The components keep their defaults, so a null image leaves opaque black.
    Color c;
    c.pattern = std::move(image);
    return c;
}

std::optional<Color> Color::fromHex(const std::string& text)
{
    std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    std::string expanded;
    // Short forms double each digit: "f80" becomes "ff8800".
    if (digits.size() == 3 || digits.size() == 4) {
        for (char c : digits)
            expanded += std::string(2, c);
    } else if (digits.size() == 6 || digits.size() == 8) {
        expanded = digits;
    } else {
        return std::nullopt;
    }
    if (expanded.size() == 6)
        expanded += "ff";
    int channel[4];
    for (int i = 0; i < 4; ++i) {
        int hi = foundation::hexDigitValue(expanded[2 * i]),
            lo = foundation::hexDigitValue(expanded[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        channel[i] = hi * 16 + lo;
    }
    // Equal channels give the same components as rgb() would.
    if (channel[0] == channel[1] && channel[1] == channel[2])
        return white(channel[0] / 255.0, channel[3] / 255.0);
    return rgb(channel[0], channel[1], channel[2], channel[3] / 255.0);
}

Color Color::fromHex(unsigned value, double a)
{
    return rgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff, a);
}

int Color::red255() const { return to255(red); }
int Color::green255() const { return to255(green); }
int Color::blue255() const { return to255(blue); }

void Color::setSource(cairo_t* cr, double opacity) const
{
    if (pattern && pattern->surface()) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(pattern->surface());
        cairo_matrix_t m;
        // The matrix maps user space to image pixels, so at scale 2 a 20-pixel tile covers 10
        // units.
        cairo_matrix_init_scale(&m, pattern->scale(), pattern->scale());
        cairo_pattern_set_matrix(p, &m);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, p);
        // cairo_set_source holds its own reference, so ours is released here.
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgba(cr, red, green, blue, alpha * opacity);
}

Color mix(const Color& from, const Color& to, double t)
{
    // Images don't blend, so the switch comes only once t reaches 1.
    if (to.pattern || from.pattern)
        return t < 1 ? from : to;
    return { from.red + (to.red - from.red) * t, from.green + (to.green - from.green) * t,
        from.blue + (to.blue - from.blue) * t, from.alpha + (to.alpha - from.alpha) * t, nullptr };
}

} // namespace ui
