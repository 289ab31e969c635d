// A font as the app names it: a family and a size in points. The system font
// is Noto Sans CJK SC; sizes are absolute, so one unit in a Cairo context is
// one point whatever the output resolution.
#pragma once

#include <pango/pango.h>

#include <memory>
#include <string>

namespace text {

struct Font {
    static constexpr const char* systemFamily = "Noto Sans CJK SC";

    std::string family = systemFamily;
    double pointSize = 17;

    static Font systemFont(double pointSize) { return Font { systemFamily, pointSize }; }
    bool operator==(const Font&) const = default;

    // A new description for Pango; the caller owns it.
    PangoFontDescription* newDescription() const;
};

} // namespace text
