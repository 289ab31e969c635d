// Label draws a short text in one font and colour, on one line or several,
// truncated to fit. Like on the phone it takes no touches unless enabled.
#pragma once

#include "platform/ui/TextDrawing.h"
#include "platform/ui/View.h"

#include <string>

namespace ui {

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_style.font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_style.color; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return m_style.numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_style.lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    const TextStyle& style() const { return m_style; }

    std::string displayText() const override { return m_text; }
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({ 0, 0 }); }
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::string m_text;
    TextStyle m_style;
    TextLayoutCache m_layout;
};

} // namespace ui
