/*
 * Lays out and draws wrapped text with Pango, and feeds typed text to the editor inherited from
 * EditingView. No layout is kept: relayout(), caretRect() and draw() each build one from the same
 * text, font and width, and these must go on agreeing, or the caret and the content height drift
 * away from the drawn text. insertText() filters input and passes it to change(), while
 * textDidChange() measures again, scrolls to the caret and then tells the delegate and the
 * observers.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"

#include <cairo.h>
#include <cmath>
#include <pango/pangocairo.h>

namespace ui {

namespace {

    // A wrapped layout of the text in a throwaway context when `cr` is null.
    struct Layout {
        cairo_surface_t* surface = nullptr;
        cairo_t* own = nullptr;
        PangoLayout* layout = nullptr;
        // Without a context, a recording surface stands in so that text can be measured outside
        // draw(). Only then are `surface` and `own` set, so the destructor leaves a caller's
        // context alone.
        Layout(cairo_t* cr, const std::string& text, const Font& font, double width)
        {
            if (!cr) {
                surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
                own = cairo_create(surface);
                cr = own;
            }
            layout = pango_cairo_create_layout(cr);
            PangoFontDescription* description = font.newDescription();
            pango_layout_set_font_description(layout, description);
            pango_font_description_free(description);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            // Pango takes a negative width as no wrapping at all, so a view narrower than its
            // insets gets a width of 1 instead.
            pango_layout_set_width(layout, pango_units_from_double(std::max(1.0, width)));
            pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        }
        ~Layout()
        {
            g_object_unref(layout);
            if (own)
                cairo_destroy(own);
            if (surface)
                cairo_surface_destroy(surface);
        }
        Layout(const Layout&) = delete;
        Layout& operator=(const Layout&) = delete;
    };

} // namespace

TextView::TextView(const Rect& frame)
    : EditingView(frame)
{
    setBackgroundColor(Color::white(1));
    setAlwaysBounceVertical(true);
}

// The same delegate serves twice: it is kept here under its own type for the editing calls and
// passed to ScrollView for the scrolling ones.
void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate)
{
    m_delegate = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

void TextView::setText(const std::string& text)
{
    m_editor.setText(foundation::Unicode::toUtf16(text));
    relayout();
}

void TextView::relayout()
{
    Rect b = bounds();
    double width = b.width() - m_inset.left - m_inset.right;
    Layout l(nullptr, m_editor.utf8(), m_font, width);
    int w = 0, h = 0;
    pango_layout_get_size(l.layout, &w, &h);
    // Empty text still gets the height of one line. Text 40 high with insets of 8 above and below
    // makes content 56 high.
    double height = std::max(pango_units_to_double(h), m_font.lineHeight()) + m_inset.top + m_inset.bottom;
    setContentSize({ b.width(), height });
    setNeedsDisplay();
}

void TextView::layoutSubviews()
{
    // The width may have changed, so the text is wrapped and measured again before the scroll view
    // does its own layout.
    relayout();
    ScrollView::layoutSubviews();
}

bool TextView::shouldBeginEditing()
{
    auto d = delegate();
    // With no delegate, or one that no longer exists, the answer is yes.
    return !d || d->textViewShouldBeginEditing(*this);
}

void TextView::didBeginEditing()
{
    if (auto d = delegate())
        d->textViewDidBeginEditing(*this);
}

bool TextView::shouldEndEditing()
{
    auto d = delegate();
    return !d || d->textViewShouldEndEditing(*this);
}

void TextView::didEndEditing()
{
    if (auto d = delegate())
        d->textViewDidEndEditing(*this);
}

bool TextView::shouldChangeText(TextRange range, const std::string& replacement)
{
    auto d = delegate();
    return !d || d->shouldChangeText(*this, range, replacement);
}

void TextView::textDidChange()
{
    // The new content size has to be in place before scrolling, because the caret may be on a line
    // that the old size did not reach. The delegate and the observers come last and find the
    // layout up to date.
    relayout();
    scrollRectToVisible(caretRect().insetBy(0, -m_inset.bottom), false);
    if (auto d = delegate())
        d->textViewDidChange(*this);
    foundation::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

void TextView::insertText(const std::string& text)
{
    if (!isEditing())
        return;
    std::u16string typed;
    // Newlines and surrogate halves pass whatever the keyboard type; other units need a key on it.
    // On a number pad "1a\n2" becomes "1\n2".
    for (char16_t c : foundation::Unicode::toUtf16(text))
        if ((c >= 0xD800 && c <= 0xDFFF) || c == u'\n' || keyboardTypes(keyboardType(), c))
            typed.push_back(c == u'\r' ? u'\n' : c);
    // Input that was filtered down to nothing stops here; passed on, it would ask for the
    // selection to be replaced with empty text.
    if (!typed.empty())
        change(m_editor.replacementRange(), typed);
}

Rect TextView::caretRect() const
{
    Rect b = bounds();
    Layout l(nullptr, m_editor.utf8(), m_font, b.width() - m_inset.left - m_inset.right);
    PangoRectangle pos;
    // The caret stands at the end of the selection. Pango wants a byte index into the UTF-8 text,
    // so the UTF-16 position is converted first.
    pango_layout_index_to_pos(l.layout, utf8ByteOffset(m_editor.text(), m_editor.selection().end()), &pos);
    double h = std::max(pango_units_to_double(pos.height), m_font.lineHeight());
    return { m_inset.left + pango_units_to_double(pos.x), m_inset.top + pango_units_to_double(pos.y), 2, h };
}

Rect TextView::caretRectInWindow() const { return convertRectTo(caretRect(), nullptr); }

void TextView::draw(cairo_t* cr, const Rect&)
{
    Rect b = bounds();
    const std::u16string& text = m_editor.text();
    Layout l(cr, m_editor.utf8(), m_font, b.width() - m_inset.left - m_inset.right);
    // The underline is an attribute of the layout, so it has to be set before the layout is shown.
    underlineComposition(l.layout, text, m_editor.markedRange());
    cairo_save(cr);
    cairo_move_to(cr, m_inset.left, m_inset.top);
    m_textColor.setSource(cr);
    pango_cairo_show_layout(cr, l.layout);
    if (isEditing()) {
        PangoRectangle pos;
        pango_layout_index_to_pos(l.layout, utf8ByteOffset(text, m_editor.selection().end()), &pos);
        double h = std::max(pango_units_to_double(pos.height), m_font.lineHeight());
        m_tint.setSource(cr);
        cairo_rectangle(cr, m_inset.left + pango_units_to_double(pos.x),
            m_inset.top + pango_units_to_double(pos.y), 2, h);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void TextView::touchesEnded(const Touches& touches)
{
    // Lifting the finger outside the view does not start editing. The check for an empty list must
    // come before front().
    if (!touches.empty() && bounds().contains(touches.front()->locationIn(this)))
        becomeFirstResponder();
}

} // namespace ui
