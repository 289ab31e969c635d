// GlyphParagraph sets one paragraph with HarfBuzz directly: shaped once,
// broken greedily at line-break opportunities, and drawn from the same glyphs,
// so the lines drawn are the lines measured. It covers left-to-right text whose
// characters all have glyphs in their fonts; anything else is left to Pango.
#pragma once

#include "platform/text/AttributedString.h"

#include <cairo.h>
#include <hb.h>
#include <pango/pango.h>

#include <cstdint>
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
    // The text paragraphs are cut from, copied once, with the fonts of its
    // runs loaded as paragraphs need them. Made once per layout, which keeps
    // it for as long as its paragraphs.
    class Source {
    public:
        explicit Source(const AttributedString& string);
        const AttributedString& string() const { return m_string; }
        // Call with the typeface lock held, unless loadAll() was called.
        const LoadedFont& font(std::size_t run);
        // A run's font once a paragraph loaded it.
        const LoadedFont& loaded(std::size_t run) const { return *m_fonts[run]; }
        // The font of the character at `index` (of the default attributes
        // before the first run), as font() loads it.
        const LoadedFont& fontAt(std::int64_t index);
        // Loads every font paragraphs may ask for, so that paragraphs can then
        // be laid on other threads without Pango. Call with the typeface lock held.
        void loadAll();

    private:
        AttributedString m_string;
        std::vector<const LoadedFont*> m_fonts;
        const LoadedFont* m_defaultFont = nullptr;
    };

    // Positions stay in HarfBuzz's units (1/1024 point) until used: a glyph
    // is a third of the size it would be in doubles, and paginating a chapter
    // writes one per character.
    struct Glyph {
        std::uint32_t index = 0;
        std::int32_t cluster = 0; // UTF-16 offset in the paragraph
        std::int32_t advance = 0;
        std::int32_t xOffset = 0;
        std::int32_t yOffset = 0;
        std::uint32_t run = 0; // index into the attributed string's runs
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
    // typeface lock held, or on any thread once the source loaded all its
    // fonts: a paragraph then reads only the source, HarfBuzz and its own
    // thread's buffers.
    static std::unique_ptr<GlyphParagraph> lay(
        Source& source, std::int64_t start, std::int64_t end, double width, const ParagraphStyle& style);

    const std::vector<Line>& lines() const { return m_lines; }
    const std::vector<Glyph>& glyphs() const { return m_glyphs; }
    // Draws a line with its left end at x and its baseline at y.
    void drawLine(cairo_t* context, std::size_t line, double x, double baseline) const;

    static const LoadedFont& loadedFont(const Font& font);

private:
    double tabAdvance(double x) const;
    // The paragraph's characters, from m_start.
    const char16_t* text() const { return m_source->string().string().data() + m_start; }

    const Source* m_source = nullptr;
    std::int64_t m_start = 0;
    double m_width = 0;
    std::vector<Glyph> m_glyphs;
    std::vector<Line> m_lines;
};

} // namespace text
