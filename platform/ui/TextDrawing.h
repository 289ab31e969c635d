// Measuring and drawing short interface texts (labels, button titles, HUDs)
// with Pango, in the text module's shared contexts so that what is measured
// is what is drawn. Not for pages of a book: those go through platform/text.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

#include <string>

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
    Font font = Font::systemFont(17);
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    int numberOfLines = 1; // 0: as many as fit
};

class TextDrawing {
public:
    // The size the text takes when wrapped within `maxSize` (an empty text: 0 x 0).
    static Size measure(const std::string& text, const TextStyle& style, Size maxSize);
    // Draws the text in `rect`, centred vertically as a label does.
    static void draw(cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect, double opacity = 1);
};

} // namespace ui
