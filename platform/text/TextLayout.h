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
    // Paragraphs of a long text are laid on helper threads as well as the
    // calling one; a short text is laid on the calling thread alone, as
    // waking helpers costs more than it saves. The lines are the same either way.
    struct Threads {
        int helpers = 0;
        std::int64_t minimumLength = 0; // in UTF-16 units
    };
    // Process-wide; the default counts the processors this process may use.
    static Threads threads();
    static void setThreads(Threads threads);

    TextLayout(const AttributedString& string, double width);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    double width() const { return m_width; }
    const std::vector<LaidLine>& lines() const { return m_lines; }
    // Index of the line that starts exactly at `location`, or -1.
    std::int64_t lineStartingAt(std::int64_t location) const;

private:
    struct Paragraph {
        std::int64_t start = 0;
        std::int64_t end = 0; // before its line break
        ParagraphStyle style;
    };
    struct ParagraphWork;
    // The HarfBuzz layout of each paragraph, or nothing where Pango must set it.
    std::vector<std::unique_ptr<GlyphParagraph>> layGlyphParagraphs(
        const std::vector<Paragraph>& paragraphs, std::int64_t length);
    void layWithPango(const AttributedString& string, const Utf8Text& utf8, std::int64_t start,
        std::int64_t end, const ParagraphStyle& style);

    double m_width;
    std::vector<PangoLayout*> m_blocks;
    std::unique_ptr<GlyphParagraph::Source> m_source; // the text its paragraphs read
    std::vector<std::unique_ptr<GlyphParagraph>> m_paragraphs;
    std::vector<LaidLine> m_lines;
};

} // namespace text
