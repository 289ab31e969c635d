// Measuring and drawing short interface texts (labels, button titles, HUDs)
// with Pango, in the text module's shared contexts so that what is measured
// is what is drawn. Not for pages of a book: those go through platform/text.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <string>

typedef struct _PangoLayout PangoLayout;

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
    Font font = Font::systemFont(17);
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    int numberOfLines = 1; // 0: as many as fit
    bool operator==(const TextStyle&) const = default;
};

class TextDrawing {
public:
    // The size the text takes when wrapped within `maxSize` (an empty text:
    // 0 x 0), exact, as a bounding rectangle is.
    static Size boundingSize(const std::string& text, const TextStyle& style, Size maxSize);
    // The same rounded up to whole points, as a view that fits its text is.
    static Size measure(const std::string& text, const TextStyle& style, Size maxSize);
    // Draws the text in `rect`, centred vertically as a label does.
    static void draw(
        cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect, double opacity = 1);
    // A new layout of the text in the font, in the shared context of the
    // font's family; call with the contexts' lock held, and unref it.
    static PangoLayout* newLayout(const std::string& text, const Font& font);
};

// Keeps the last layout of a view's text, so redrawing an unchanged label
// does not shape it again. Drawing with other text, style or size lays out anew.
class TextLayoutCache {
public:
    TextLayoutCache() = default;
    ~TextLayoutCache();
    TextLayoutCache(const TextLayoutCache&) = delete;
    TextLayoutCache& operator=(const TextLayoutCache&) = delete;

    void draw(
        cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect, double opacity = 1);
    void invalidate();

private:
    PangoLayout* m_layout = nullptr;
    std::string m_text;
    TextStyle m_style;
    Size m_size;
    double m_height = 0;
};

} // namespace ui
