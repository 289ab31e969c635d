// A font of the view layer: family, size in points and weight. The system font
// is the text module's (Noto Sans CJK SC), so labels and pages measure alike.
#pragma once

#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace ui {

struct Font {
    std::string family;
    double pointSize = 17;
    bool bold = false;

    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    // A new description for Pango; the caller frees it.
    PangoFontDescription* newDescription() const;
    // Ascent plus descent, in points.
    double lineHeight() const;
    bool operator==(const Font&) const = default;
};

} // namespace ui
