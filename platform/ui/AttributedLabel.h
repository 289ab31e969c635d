// AttributedLabel draws a short text in the label's font and colour with
// ranges of it restyled: another colour, another font, struck through.
// Ranges count UTF-16 units, as text ranges do everywhere in the view layer;
// a range past the end of the text is cut to it. Drawn like Label: vertically
// centred, on as many lines as it is allowed.
#pragma once

#include "platform/ui/TextDrawing.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AttributedLabel : public View {
public:
    struct Span {
        std::int64_t location = 0;
        std::int64_t length = 0;
        std::optional<Color> color;
        std::optional<Font> font;
        bool strikethrough = false;
    };

    AttributedLabel();

    const std::string& text() const { return m_text; }
    // Sets the text and drops every span.
    void setText(std::string text);
    void addSpan(const Span& span);
    const std::vector<Span>& spans() const { return m_spans; }

    const TextStyle& style() const { return m_style; }
    void setFont(const Font& font);
    void setTextColor(const Color& color);
    void setTextAlignment(TextAlignment alignment);
    void setNumberOfLines(int lines);

    // The colour drawn at a UTF-16 offset (the label's own outside every span).
    Color colorAt(std::int64_t offset) const;
    bool isStruckThroughAt(std::int64_t offset) const;
    // The UTF-16 offset of the character drawn under a point of the label's
    // bounds; nothing when the point is beside the text.
    std::optional<std::int64_t> offsetAt(Point point) const;

    std::string displayText() const override { return m_text; }
    Size sizeThatFits(Size size) const override;
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::string m_text;
    std::vector<Span> m_spans;
    TextStyle m_style;
};

} // namespace ui
