/*
 * Keeps a text and a style, measures them through TextDrawing and draws them through a layout
 * cache; the setters ask for a redraw but leave the frame alone.
 */
#include "platform/ui/Label.h"

namespace ui {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text)
{
    // Setting the same text again costs no redraw.
    if (text == m_text)
        return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void Label::setFont(const Font& font)
{
    m_style.font = font;
    setNeedsDisplay();
}

void Label::setTextColor(const Color& color)
{
    m_style.color = color;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    m_style.alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    m_style.numberOfLines = lines;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    m_style.lineBreakMode = mode;
    setNeedsDisplay();
}

Size Label::sizeThatFits(Size size) const
{
    Size limit = size;
    // The offered width is dropped, so a one-line label can answer wider than the caller allowed;
    // otherwise the width is passed on.
    if (m_style.numberOfLines == 1)
        limit.width = 0; // one line: its natural width
    return TextDrawing::measure(m_text, m_style, limit);
}

void Label::draw(cairo_t* cr, const Rect& rect) { m_layout.draw(cr, m_text, m_style, rect); }

} // namespace ui
