// The lines of a whole attributed text broken at one width, shared by a
// framesetter and the frames it makes. Paragraphs with the same paragraph
// style share one Pango layout; vertical placement is left to the frame.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/text/Utf8Text.h"

#include <pango/pango.h>

#include <vector>

namespace text {

struct LaidLine {
    PangoLayoutLine* line = nullptr; // owned by the layout of its block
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
    void layBlock(const AttributedString& string, const Utf8Text& utf8, std::int64_t start, std::int64_t end,
        const ParagraphStyle& style);

    double m_width;
    std::vector<PangoLayout*> m_blocks;
    std::vector<LaidLine> m_lines;
};

} // namespace text
