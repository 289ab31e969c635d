// Plain geometry and colour values of the text module, in points. The text
// module stays below the view layer, so it keeps its own small types.
#pragma once

#include <cstdint>
#include <limits>

namespace text {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A range of UTF-16 code units. notFound marks "no such range".
struct Range {
    static constexpr std::int64_t notFound = std::numeric_limits<std::int32_t>::max();
    std::int64_t location = 0;
    std::int64_t length = 0;
    std::int64_t end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
    static Color fromRgb255(int r, int g, int b, double a = 1)
    {
        return { r / 255.0, g / 255.0, b / 255.0, a };
    }
};

} // namespace text
