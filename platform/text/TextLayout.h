// The lines of a whole attributed text broken at one width, shared by a
// framesetter and the frames it makes. Each paragraph is set with HarfBuzz
// when it can be, else with Pango; vertical placement is left to the frame.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/text/GlyphParagraph.h"
#include "platform/text/Utf8Text.h"

#include <pango/pango.h>

#include <memory>
#include <vector>

namespace text {

struct LaidLine {
    // Set by the path that laid the line: a HarfBuzz paragraph, or a Pango
    // line owned by the layout of its paragraph.
    const GlyphParagraph* glyphs = nullptr;
    std::size_t glyphLine = 0;
    PangoLayoutLine* line = nullptr;
    Range range; // includes the line break that ends it
    double x = 0;
    double ascent = 0;
    double height = 0;
    bool endsParagraph = false;
    ParagraphStyle style;
};

class TextLayout {
public:
    TextLayout(const AttributedString& string, double width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    double width() const { return m_width; }
    const std::vector<LaidLine>& lines() const { return m_lines; }
    // Index of the line that starts exactly at `location`, or -1.
    std::int64_t lineStartingAt(std::int64_t location) const;

private:
    void layWithPango(const AttributedString& string, const Utf8Text& utf8, std::int64_t start,
        std::int64_t end, const ParagraphStyle& style);

    double m_width;
    std::vector<PangoLayout*> m_blocks;
    std::unique_ptr<GlyphParagraph::Source> m_source; // the text its paragraphs read
    std::vector<std::unique_ptr<GlyphParagraph>> m_paragraphs;
    std::vector<LaidLine> m_lines;
};

} // namespace text
