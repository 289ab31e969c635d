// GlyphParagraph sets one paragraph with HarfBuzz directly: shaped once,
// broken greedily at line-break opportunities, and drawn from the same glyphs,
// so the lines drawn are the lines measured. It covers left-to-right text whose
// characters all have glyphs in their fonts; anything else is left to Pango.
#pragma once

#include "platform/text/AttributedString.h"

#include <cairo.h>
#include <hb.h>
#include <pango/pango.h>

#include <memory>
#include <vector>

namespace text {

// A font as both HarfBuzz (measuring) and Cairo (drawing) see it. Loaded once
// per family and size and kept for the process.
struct LoadedFont {
    PangoFont* font = nullptr;
    hb_font_t* harfBuzz = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
    double ascent = 0;
    double height = 0;
};

class GlyphParagraph {
public:
    struct Glyph {
        unsigned index = 0;
        std::int64_t cluster = 0; // UTF-16 offset in the paragraph
        double advance = 0;
        double xOffset = 0;
        double yOffset = 0;
        const LoadedFont* font = nullptr;
        std::size_t run = 0; // index into the attributed string's runs
    };
    struct Line {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::size_t firstGlyph = 0;
        std::size_t endGlyph = 0;
        double naturalWidth = 0;
        double ascent = 0;
        double height = 0;
        bool justify = false;
    };

    // Nothing when the paragraph needs Pango (a missing glyph, right-to-left
    // text). [start, end) excludes the paragraph's line break. Call with the
    // typeface lock held.
    static std::unique_ptr<GlyphParagraph> lay(const AttributedString& string, std::int64_t start,
        std::int64_t end, double width, const ParagraphStyle& style);

    const std::vector<Line>& lines() const { return m_lines; }
    // Draws a line with its left end at x and its baseline at y.
    void drawLine(cairo_t* context, std::size_t line, double x, double baseline) const;

    static const LoadedFont& loadedFont(const Font& font);

private:
    double tabAdvance(double x) const;

    std::u16string m_text; // the paragraph's characters, from m_start
    std::int64_t m_start = 0;
    double m_width = 0;
    std::vector<Glyph> m_glyphs;
    std::vector<Line> m_lines;
    std::vector<std::optional<Color>> m_runColors;
};

} // namespace text
