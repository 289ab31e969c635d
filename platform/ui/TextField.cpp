/*
 * A text field of one line with placeholder, clear button and hidden entry. m_editor holds the
 * text, selection and marked range in UTF-16 units, while Pango works in bytes of UTF-8, so
 * drawing, caret and taps convert between the two. They all work on shown(), which gives bullets
 * for a secure field. Typing and the clear button report through textDidChange(), but setText()
 * changes the text without telling listeners. The clear button's visibility decides the room left
 * for the text, so updateClearButton() follows changes of text and of editing state.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/Button.h"

#include <cairo.h>
#include <cmath>
#include <pango/pangocairo.h>

namespace ui {

namespace {

    constexpr double kClearButtonSide = 19;

    // The circled cross of the clear button.
    class ClearButton : public Button {
    public:
        using Button::Button;
        std::string displayText() const override { return {}; }
        void draw(cairo_t* cr, const Rect&) override
        {
            Rect b = bounds();
            double r = kClearButtonSide / 2 - 1;
            cairo_save(cr);
            Color::rgb(199, 199, 205).setSource(cr, isHighlighted() ? 0.6 : 1);
            cairo_arc(cr, b.midX(), b.midY(), r, 0, 2 * M_PI);
            cairo_fill(cr);
            Color::white(1).setSource(cr);
            cairo_set_line_width(cr, 1.6);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            double d = r * 0.4;
            cairo_move_to(cr, b.midX() - d, b.midY() - d);
            cairo_line_to(cr, b.midX() + d, b.midY() + d);
            cairo_move_to(cr, b.midX() + d, b.midY() - d);
            cairo_line_to(cr, b.midX() - d, b.midY() + d);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    };

    // A one-line layout of `text` in `font`, for measuring offsets and drawing.
    PangoLayout* lineLayout(cairo_t* cr, const std::string& text, const Font& font)
    {
        // This layout gets a context of its own from `cr`, not one of the shared contexts, so no
        // lock is taken. The caller unrefs it.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* description = font.newDescription();
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        // setText() does not filter line breaks, and this mode keeps them from starting a second
        // line.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        return layout;
    }

} // namespace

TextField::TextField(const Rect& frame)
    : EditingView(frame)
{
}

std::shared_ptr<TextField> TextField::make(const Rect& frame)
{
    auto field = std::make_shared<TextField>(frame);
    auto clear = std::make_shared<ClearButton>();
    clear->titleLabel();
    clear->imageView();
    // The field owns the button and the button owns this action, so a strong pointer here would
    // keep the field alive for ever. It also needs a field already held by a shared_ptr, which is
    // why this is not done in the constructor.
    std::weak_ptr<View> weak = field->weak_from_this();
    clear->addAction(
        [weak](Control&) {
            auto self = std::static_pointer_cast<TextField>(weak.lock());
            if (!self)
                return;
            if (auto d = self->delegate(); d && !d->textFieldShouldClear(*self))
                return;
            // Empties the editor directly and then calls textDidChange(), so listeners hear of the
            // change as they do of typing.
            self->m_editor.setText({});
            self->textDidChange();
            if (!self->isFirstResponder())
                self->becomeFirstResponder();
        },
        ControlEventTouchUpInside);
    field->m_clearButton = clear;
    clear->setHidden(true);
    field->addSubview(clear);
    return field;
}

void TextField::setText(const std::string& text)
{
    m_editor.setText(foundation::Unicode::toUtf16(text));
    updateClearButton();
    setNeedsDisplay();
}

std::string TextField::displayText() const
{
    // A secure field gives out its bullets here, never the text itself.
    return m_editor.text().empty() ? m_placeholder : foundation::Unicode::toUtf8(shown());
}

std::u16string TextField::shown() const
{
    if (!m_secure)
        return m_editor.text();
    // One bullet stands for each UTF-16 unit, not each character, so offsets in the editor fit the
    // bullets unchanged. An emoji of two units shows as two.
    return std::u16string(m_editor.text().size(), u'\u2022');
}

// MARK: editing

bool TextField::shouldBeginEditing()
{
    auto d = delegate();
    // Without a delegate the answer is yes, as in the other questions below.
    return !d || d->textFieldShouldBeginEditing(*this);
}

void TextField::didBeginEditing()
{
    // Editing starts with the caret at the end and nothing selected.
    m_editor.setSelection({ m_editor.text().size(), 0 });
    updateClearButton();
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
}

bool TextField::shouldEndEditing()
{
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didEndEditing()
{
    // The clear modes depend on whether the field is being edited, so the button is checked again
    // here.
    updateClearButton();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
}

bool TextField::shouldChangeText(TextRange range, const std::string& replacement)
{
    auto d = delegate();
    return !d || d->shouldChangeCharacters(*this, range, replacement);
}

void TextField::textDidChange()
{
    updateClearButton();
    setNeedsDisplay();
    // A handler may drop the last other reference to the field, which is still needed for the
    // notification after it.
    auto keep = shared_from_this();
    sendActionsForControlEvents(ControlEventEditingChanged);
    foundation::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
}

void TextField::insertText(const std::string& text)
{
    if (!isEditing())
        return;
    // Return on its own is never inserted: the delegate is told and its answer is not used. The
    // field is held meanwhile, as the delegate may let go of it.
    if (text == "\n" || text == "\r") {
        auto keep = shared_from_this();
        if (auto d = delegate())
            d->textFieldShouldReturn(*this);
        return;
    }
    // One line: breaks become spaces; keys the keyboard lacks are not typed.
    std::u16string typed;
    for (char16_t c : foundation::Unicode::toUtf16(text)) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
        // Half of a surrogate pair is no character to test against the keyboard, so pairs are
        // judged by keyboard type alone. Both halves get the same answer, so no pair is split: an
        // emoji passes whole on the default keyboard and is dropped whole on one outside the three
        // named.
        bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        if (!surrogate && !keyboardTypes(keyboardType(), c))
            continue;
        if (surrogate && keyboardType() != KeyboardType::Default
            && keyboardType() != KeyboardType::EmailAddress && keyboardType() != KeyboardType::URL)
            continue;
        typed.push_back(c);
    }
    // If no character is left, the text stays as it is, except that a composition under way is
    // cleared.
    if (typed.empty()) {
        if (m_editor.markedRange())
            setMarkedText({});
        return;
    }
    change(m_editor.replacementRange(), typed);
}

// MARK: looks

Rect TextField::textRect() const
{
    Rect b = bounds();
    double left = m_border == TextBorderStyle::None ? 0 : 7;
    double right = left;
    // With a border and a width of 200, the text gets 200 - 7 - 7 = 186, or 200 - 7 - 27 = 166
    // while the clear button shows.
    if (m_clearButton && !m_clearButton->isHidden())
        right = kClearButtonSide + 8;
    return { b.x() + left, b.y(), std::max(0.0, b.width() - left - right), b.height() };
}

void TextField::updateClearButton()
{
    if (!m_clearButton)
        return;
    bool hasText = !m_editor.text().empty();
    bool shows = false;
    switch (m_clearMode) {
    case TextFieldViewMode::Never:
        break;
    case TextFieldViewMode::WhileEditing:
        shows = isEditing() && hasText;
        break;
    case TextFieldViewMode::UnlessEditing:
        shows = !isEditing() && hasText;
        break;
    case TextFieldViewMode::Always:
        shows = hasText;
        break;
    }
    m_clearButton->setHidden(!shows);
    // Layout is asked for along with the change, as the button's frame is set in layoutSubviews().
    setNeedsLayout();
}

void TextField::layoutSubviews()
{
    if (!m_clearButton)
        return;
    Rect b = bounds();
    // The button is 29 wide for easier touching, though its disc is only 17 across. The disc
    // begins 23 from the right edge, clear of the text, which stops at 27.
    double side = kClearButtonSide + 10;
    m_clearButton->setFrame({ b.maxX() - side, b.midY() - side / 2, side, side });
}

Rect TextField::caretRectInWindow() const
{
    Rect r = textRect();
    // The font's line height is used, so the caret has its full height in an empty field too.
    double h = m_font.lineHeight();
    // Measured without a surface: a throwaway recording one is enough for Pango.
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    std::u16string text = shown();
    PangoLayout* layout = lineLayout(cr, foundation::Unicode::toUtf8(text), m_font);
    PangoRectangle pos;
    // The selection counts UTF-16 units but Pango wants a byte index: after "é" the first is 1 and
    // the second 2.
    pango_layout_index_to_pos(layout, utf8ByteOffset(text, m_editor.selection().end()), &pos);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    Rect caret { r.x() + pango_units_to_double(pos.x), r.midY() - h / 2, 2, h };
    return convertRectTo(caret, nullptr);
}

void TextField::draw(cairo_t* cr, const Rect&)
{
    Rect b = bounds();
    cairo_save(cr);
    if (m_border == TextBorderStyle::Line || m_border == TextBorderStyle::RoundedRect) {
        double r = m_border == TextBorderStyle::RoundedRect ? 5 : 0;
        Rect o = b.insetBy(0.5, 0.5);
        cairo_new_sub_path(cr);
        // With radius 0 each arc shrinks to a corner point, and the lines joining them make a
        // plain rectangle.
        cairo_arc(cr, o.maxX() - r, o.minY() + r, r, -M_PI / 2, 0);
        cairo_arc(cr, o.maxX() - r, o.maxY() - r, r, 0, M_PI / 2);
        cairo_arc(cr, o.minX() + r, o.maxY() - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, o.minX() + r, o.minY() + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        Color::white(1).setSource(cr);
        cairo_fill_preserve(cr);
        Color::rgb(204, 204, 204).setSource(cr);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    Rect r = textRect();
    // The clip is 2 wider than the text area, which is the caret's width, so a caret at its right
    // end is not cut off.
    cairo_rectangle(cr, r.x(), r.y(), r.width() + 2, r.height());
    cairo_clip(cr);
    std::u16string text = shown();
    // Drawing goes on after the placeholder, because the empty layout still gives the caret its
    // place.
    if (text.empty()) {
        if (!m_placeholder.empty()) {
            TextStyle style;
            style.font = placeholderFont();
            style.color = m_placeholderColor;
            style.alignment = m_alignment;
            TextDrawing::draw(cr, m_placeholder, style, r);
        }
    }
    std::string utf8 = foundation::Unicode::toUtf8(text);
    PangoLayout* layout = lineLayout(cr, utf8, m_font);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    double w = pango_units_to_double(width), h = pango_units_to_double(height);
    double x = r.x();
    if (m_alignment == TextAlignment::Center)
        x = r.midX() - w / 2;
    else if (m_alignment == TextAlignment::Right)
        x = r.maxX() - w;
    // Keep the caret in view: a long text scrolls left while editing.
    PangoRectangle caret;
    pango_layout_index_to_pos(layout, utf8ByteOffset(text, m_editor.selection().end()), &caret);
    double caretX = x + pango_units_to_double(caret.x);
    // With the area ending at 193 and the caret at 250, the text moves left by 250 - 191 = 59,
    // which puts the caret at 191 with room for its width. A field not being edited is not
    // scrolled.
    if (isEditing() && caretX > r.maxX() - 2)
        x -= caretX - (r.maxX() - 2);
    double y = r.midY() - h / 2;
    if (!text.empty()) {
        // This changes the layout, so it has to come before the layout is shown.
        underlineComposition(layout, text, m_editor.markedRange());
        if (isEditing() && m_editor.selection().length > 0) {
            PangoRectangle a, z;
            pango_layout_index_to_pos(layout, utf8ByteOffset(text, m_editor.selection().location), &a);
            pango_layout_index_to_pos(layout, utf8ByteOffset(text, m_editor.selection().end()), &z);
            // The selection is painted first, so the letters lie on top of its tint.
            m_tint.setSource(cr, 0.25);
            cairo_rectangle(cr, x + pango_units_to_double(a.x), y, pango_units_to_double(z.x - a.x), h);
            cairo_fill(cr);
        }
        cairo_move_to(cr, x, y);
        m_textColor.setSource(cr, isEnabled() ? 1 : 0.5);
        pango_cairo_show_layout(cr, layout);
    }
    if (isEditing()) {
        double cx = x + pango_units_to_double(caret.x);
        double lineHeight = m_font.lineHeight();
        m_tint.setSource(cr);
        // The caret snaps to half points: 30.3 is drawn at 30.5 and 30.2 at 30.
        cairo_rectangle(cr, std::round(cx * 2) / 2, r.midY() - lineHeight / 2, 2, lineHeight);
        cairo_fill(cr);
    }
    g_object_unref(layout);
    cairo_restore(cr);
}

void TextField::endTracking(const Touch& touch)
{
    Point p = touch.locationIn(this);
    if (!bounds().contains(p))
        return;
    // Read before becomeFirstResponder(), which may start editing. A tap that starts it leaves the
    // caret at the end, where didBeginEditing() put it, and a composition under way keeps its
    // caret as well.
    bool wasEditing = isEditing();
    if (!becomeFirstResponder() || !wasEditing || m_editor.markedRange())
        return;
    // A tap in the text of a field being edited moves the caret there.
    std::u16string text = shown();
    std::string utf8 = foundation::Unicode::toUtf8(text);
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = lineLayout(cr, utf8, m_font);
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    Rect r = textRect();
    double x = r.x();
    if (m_alignment == TextAlignment::Center)
        x = r.midX() - pango_units_to_double(width) / 2;
    else if (m_alignment == TextAlignment::Right)
        x = r.maxX() - pango_units_to_double(width);
    int index = 0, trailing = 0;
    // With one line the height does not matter, so 0 is passed for it.
    pango_layout_xy_to_index(layout, pango_units_from_double(p.x - x), 0, &index, &trailing);
    // Pango gives the byte where the touched character begins, and in `trailing` how many
    // characters to step over when its far half was hit. A tap on the right half of a leading "é"
    // gives 0 and 1, so the pointer moves 2 bytes on.
    const char* at = g_utf8_offset_to_pointer(utf8.c_str() + index, trailing);
    std::size_t bytes = static_cast<std::size_t>(at - utf8.c_str());
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The bytes before the tap are turned back into UTF-16 units. In a secure field a bullet takes
    // 3 bytes, so a tap after the second gives 6 bytes and position 2.
    m_editor.setSelection({ foundation::Unicode::toUtf16(utf8.substr(0, bytes)).size(), 0 });
    setNeedsDisplay();
}

} // namespace ui
