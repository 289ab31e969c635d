#include "platform/text/TextLayout.h"

#include "platform/text/ParagraphStyle.h"
#include "platform/text/TypefaceContexts.h"

#include <algorithm>

namespace text {

namespace {

    PangoAttrList* attributeList(
        const AttributedString& string, const Utf8Text& utf8, std::int64_t start, std::int64_t end)
    {
        PangoAttrList* list = pango_attr_list_new();
        std::size_t base = utf8.byteOfUnit(start);
        for (const AttributedString::Run& run : string.runs()) {
            std::int64_t from = std::max(run.range.location, start);
            std::int64_t to = std::min(run.range.end(), end);
            if (from >= to)
                continue;
            auto startIndex = static_cast<guint>(utf8.byteOfUnit(from) - base);
            auto endIndex = static_cast<guint>(utf8.byteOfUnit(to) - base);
            PangoFontDescription* description = run.attributes.font.newDescription();
            PangoAttribute* font = pango_attr_font_desc_new(description);
            pango_font_description_free(description);
            font->start_index = startIndex;
            font->end_index = endIndex;
            pango_attr_list_insert(list, font);
            if (const auto& color = run.attributes.color) {
                auto channel
                    = [](double value) { return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535); };
                PangoAttribute* foreground = pango_attr_foreground_new(
                    channel(color->red), channel(color->green), channel(color->blue));
                foreground->start_index = startIndex;
                foreground->end_index = endIndex;
                pango_attr_list_insert(list, foreground);
                PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(color->alpha));
                alpha->start_index = startIndex;
                alpha->end_index = endIndex;
                pango_attr_list_insert(list, alpha);
            }
        }
        return list;
    }
}

TextLayout::TextLayout(const AttributedString& string, double width)
    : m_width(width)
{
    const std::u16string& units = string.string();
    const std::int64_t length = string.length();
    std::unique_ptr<Utf8Text> utf8; // only for paragraphs Pango sets
    std::lock_guard guard(TypefaceContexts::shared().lock());
    m_source = std::make_unique<GlyphParagraph::Source>(string);
    std::int64_t start = 0;
    while (true) {
        auto newline = units.find(u'\n', static_cast<std::size_t>(start));
        std::int64_t end = newline == std::u16string::npos ? length : static_cast<std::int64_t>(newline);
        const ParagraphStyle& style = string.attributesAt(start).paragraphStyle;
        if (auto paragraph = GlyphParagraph::lay(*m_source, start, end, width, style)) {
            for (std::size_t i = 0; i < paragraph->lines().size(); ++i) {
                const GlyphParagraph::Line& line = paragraph->lines()[i];
                // Filled in place rather than copied in.
                LaidLine& laid = m_lines.emplace_back();
                laid.glyphs = paragraph.get();
                laid.glyphLine = i;
                laid.range.location = line.start;
                laid.ascent = line.ascent;
                laid.height = line.height;
                laid.style = style;
            }
            m_lines.back().endsParagraph = true;
            m_paragraphs.push_back(std::move(paragraph));
        } else {
            if (!utf8)
                utf8 = std::make_unique<Utf8Text>(units);
            layWithPango(string, *utf8, start, end, style);
        }
        if (end >= length)
            break;
        start = end + 1;
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i].range.length
            = (i + 1 < m_lines.size() ? m_lines[i + 1].range.location : length) - m_lines[i].range.location;
    // A text that ends with a line break has no empty line after it.
    if (m_lines.size() > 1 && length > 0 && units.back() == u'\n' && m_lines.back().range.location == length)
        m_lines.pop_back();
}

TextLayout::~TextLayout()
{
    std::lock_guard guard(TypefaceContexts::shared().lock());
    for (PangoLayout* layout : m_blocks)
        g_object_unref(layout);
}

void TextLayout::layWithPango(const AttributedString& string, const Utf8Text& utf8, std::int64_t start,
    std::int64_t end, const ParagraphStyle& style)
{
    const Attributes& first = string.attributesAt(start);
    PangoLayout* layout = pango_layout_new(TypefaceContexts::shared().contextFor(first.font.family));
    m_blocks.push_back(layout);
    PangoFontDescription* description = first.font.newDescription();
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_width(layout, static_cast<int>(m_width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
    PangoTabArray* tabs
        = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, static_cast<int>(tabInterval));
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
    PangoAttrList* attributes = attributeList(string, utf8, start, end);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    std::size_t base = utf8.byteOfUnit(start);
    pango_layout_set_text(layout, utf8.bytes().data() + base, static_cast<int>(utf8.byteOfUnit(end) - base));

    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    std::size_t firstLine = m_lines.size();
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        int baseline = pango_layout_iter_get_baseline(iter);
        LaidLine laid;
        laid.line = line;
        laid.range.location = utf8.unitOfByte(base + static_cast<std::size_t>(line->start_index));
        laid.x = static_cast<double>(logical.x) / PANGO_SCALE;
        laid.ascent = static_cast<double>(baseline - logical.y) / PANGO_SCALE;
        laid.height = static_cast<double>(logical.height) / PANGO_SCALE;
        laid.style = style;
        if (m_lines.size() > firstLine && line->is_paragraph_start)
            m_lines.back().endsParagraph = true;
        m_lines.push_back(laid);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    m_lines.back().endsParagraph = true;
}

std::int64_t TextLayout::lineStartingAt(std::int64_t location) const
{
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), location,
        [](const LaidLine& line, std::int64_t value) { return line.range.location < value; });
    if (it == m_lines.end() || it->range.location != location)
        return -1;
    return it - m_lines.begin();
}

} // namespace text
