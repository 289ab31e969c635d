/*
 * Lays out one text with restyled ranges through Pango and uses that layout for measuring, drawing
 * and hit testing. Spans are stored in UTF-16 units, while Pango works in UTF-8 bytes, so offsets
 * are converted on the way in and back on the way out. Nothing is cached: each of the three
 * operations takes the typeface lock, builds a layout with makeLayout(), and releases it before
 * the lock goes.
 */
#include "platform/ui/AttributedLabel.h"

#include "platform/text/TypefaceContexts.h"

#include <algorithm>
#include <cmath>
#include <pango/pangocairo.h>

namespace ui {

namespace {

    // The UTF-8 byte offset of a UTF-16 offset into `text` (the end when past it).
    std::size_t byteOffset(const std::string& text, std::int64_t units)
    {
        // The lead byte tells a character's length, and a 4-byte character counts as two UTF-16
        // units. For characters of 1, 2, 4 and 1 bytes, offset 4 is byte 7. Offset 3, inside the
        // surrogate pair, also gives 7, so a range never cuts a character. The min() stops a
        // truncated last character from running past the end.
        std::size_t i = 0;
        std::int64_t counted = 0;
        while (i < text.size() && counted < units) {
            const auto lead = static_cast<unsigned char>(text[i]);
            std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            counted += length == 4 ? 2 : 1;
            i = std::min(text.size(), i + length);
        }
        return i;
    }

    // The UTF-16 offset of a UTF-8 byte offset into `text`.
    std::int64_t utf16Offset(const std::string& text, std::size_t bytes)
    {
        // Counts the characters that start before the byte offset: with lengths 1, 2, 4 and 1,
        // byte 7 gives 1 + 1 + 2 = 4.
        std::int64_t units = 0;
        std::size_t i = 0;
        while (i < text.size() && i < bytes) {
            const auto lead = static_cast<unsigned char>(text[i]);
            std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            units += length == 4 ? 2 : 1;
            i += length;
        }
        return units;
    }

    // Pango takes 16-bit colour channels; clamping first keeps values outside 0 to 1 from wrapping
    // round. 0.5 becomes 32767.
    guint16 channel(double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535); }

    // The caller must hold the typeface lock and unref the returned layout. A width that is zero,
    // negative or infinite leaves the text unwrapped, and then the line limit is not applied
    // either.
    PangoLayout* makeLayout(const std::string& text, const std::vector<AttributedLabel::Span>& spans,
        const TextStyle& style, double width)
    {
        PangoLayout* layout = TextDrawing::newLayout(text, style.font);
        if (width > 0 && std::isfinite(width)) {
            pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            // Ellipsizing with no line count would cut the text to one line.
            if (style.numberOfLines > 0) {
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                // A negative height is a number of lines to Pango, a positive one a height in its
                // own units.
                pango_layout_set_height(layout, -style.numberOfLines);
            }
        }
        if (style.alignment == TextAlignment::Center)
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        else if (style.alignment == TextAlignment::Right)
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        PangoAttrList* list = pango_attr_list_new();
        for (const auto& span : spans) {
            // A range past the end is cut by byteOffset(): in a text of 5 units, location 3 and
            // length 10 end at the last byte, and a range that starts beyond it becomes empty.
            const auto start = static_cast<guint>(byteOffset(text, span.location));
            const auto end = static_cast<guint>(byteOffset(text, span.location + span.length));
            auto add = [&](PangoAttribute* attribute) {
                attribute->start_index = start;
                attribute->end_index = end;
                // The list takes ownership of the attribute, so it is not freed here.
                pango_attr_list_insert(list, attribute);
            };
            if (span.color) {
                add(pango_attr_foreground_new(
                    channel(span.color->red), channel(span.color->green), channel(span.color->blue)));
                // Pango's foreground colour has no alpha, so opacity needs an attribute of its
                // own.
                add(pango_attr_foreground_alpha_new(channel(span.color->alpha)));
            }
            if (span.font) {
                PangoFontDescription* spanFont = span.font->newDescription();
                add(pango_attr_font_desc_new(spanFont));
                // The attribute holds its own copy of the description, so this one must be freed.
                pango_font_description_free(spanFont);
            }
            if (span.strikethrough)
                add(pango_attr_strikethrough_new(TRUE));
        }
        pango_layout_set_attributes(layout, list);
        // The layout keeps its own reference to the list.
        pango_attr_list_unref(list);
        return layout;
    }

} // namespace

AttributedLabel::AttributedLabel()
{
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
}

void AttributedLabel::setText(std::string text)
{
    m_text = std::move(text);
    // The old ranges were counted in the old text, so callers add spans again after each change of
    // text.
    m_spans.clear();
    setNeedsDisplay();
}

void AttributedLabel::addSpan(const Span& span)
{
    // Drops empty and negative ranges. A range past the end is accepted, since it is cut only when
    // a layout is built.
    if (span.length <= 0 || span.location < 0)
        return;
    m_spans.push_back(span);
    setNeedsDisplay();
}

void AttributedLabel::setFont(const Font& font) { m_style.font = font, setNeedsDisplay(); }
void AttributedLabel::setTextColor(const Color& color) { m_style.color = color, setNeedsDisplay(); }
void AttributedLabel::setTextAlignment(TextAlignment alignment)
{
    m_style.alignment = alignment, setNeedsDisplay();
}
void AttributedLabel::setNumberOfLines(int lines) { m_style.numberOfLines = lines, setNeedsDisplay(); }

// Where coloured spans overlap, the one added last wins, and the end of a range is exclusive. With
// red at location 0, length 5, then blue at location 2, length 2, offset 3 is blue and offset 4 is
// red.
Color AttributedLabel::colorAt(std::int64_t offset) const
{
    Color color = m_style.color;
    for (const auto& span : m_spans) {
        if (span.color && offset >= span.location && offset < span.location + span.length)
            color = *span.color;
    }
    return color;
}

bool AttributedLabel::isStruckThroughAt(std::int64_t offset) const
{
    return std::any_of(m_spans.begin(), m_spans.end(), [offset](const Span& span) {
        return span.strikethrough && offset >= span.location && offset < span.location + span.length;
    });
}

std::optional<std::int64_t> AttributedLabel::offsetAt(Point point) const
{
    const Rect box = bounds();
    if (m_text.empty() || box.isEmpty())
        return std::nullopt;
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    PangoLayout* layout = makeLayout(m_text, m_spans, m_style, box.width());
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Placed as draw() places it: centred vertically in the bounds.
    const double top = box.y() + std::max(0.0, (box.height() - double(logical.height) / PANGO_SCALE) / 2);
    int index = 0;
    int trailing = 0;
    const bool inside = pango_layout_xy_to_index(layout, static_cast<int>((point.x - box.x()) * PANGO_SCALE),
        static_cast<int>((point.y - top) * PANGO_SCALE), &index, &trailing);
    g_object_unref(layout);
    if (!inside)
        return std::nullopt;
    // Pango answers with the byte where the character starts. The trailing value is ignored, so
    // both halves of a character give the same offset.
    return utf16Offset(m_text, static_cast<std::size_t>(index));
}

Size AttributedLabel::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return {};
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    PangoLayout* layout = makeLayout(m_text, m_spans, m_style, size.width);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // Rounded up so that the text fits in whole units: a width of 50.5 becomes 51. Only the width
    // of the offered size limits the layout; its height is not used.
    return { std::ceil(double(logical.width) / PANGO_SCALE),
        std::ceil(double(logical.height) / PANGO_SCALE) };
}

void AttributedLabel::draw(cairo_t* cr, const Rect& rect)
{
    const Rect box = rect;
    if (m_text.empty() || box.isEmpty())
        return;
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    PangoLayout* layout = makeLayout(m_text, m_spans, m_style, box.width());
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double height = double(logical.height) / PANGO_SCALE;
    cairo_save(cr);
    cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
    // Lines that do not fit the box are cut off here; cairo_restore() lifts the clip for whatever
    // is drawn next.
    cairo_clip(cr);
    // The source colour applies where no span sets a foreground; Pango switches to the span's
    // colour inside its range.
    m_style.color.setSource(cr);
    cairo_move_to(cr, box.x(), box.y() + std::max(0.0, (box.height() - height) / 2));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

} // namespace ui
