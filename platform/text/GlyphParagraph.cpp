#include "platform/text/GlyphParagraph.h"

#include "platform/text/ParagraphStyle.h"
#include "platform/text/TypefaceContexts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>

namespace text {

namespace {

    constexpr double glyphFitTolerance = 0.001;

    enum class BreakClass { Space, Ideograph, Open, Close, Dash, Word, Hyphen };

    bool isIn(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

    BreakClass classifyBySets(char32_t c)
    {
        static constexpr std::u32string_view closing
            = U"，。、．：；！？）」』】〕〉》］｝’”…‥·・ー々〜～ゝゞヽヾ％,.;:!?)]}%'\"\u3011";
        static constexpr std::u32string_view opening = U"（「『【〔〈《［｛‘“([{\u3010";
        if (c == ' ' || c == '\t' || c == 0x3000)
            return BreakClass::Space;
        if (isIn(c, closing))
            return BreakClass::Close;
        if (isIn(c, opening))
            return BreakClass::Open;
        if (c == 0x2014 || c == 0x2015)
            return BreakClass::Dash;
        if (c == '-' || c == 0x2010)
            return BreakClass::Hyphen;
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
            || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF))
            return BreakClass::Ideograph;
        return BreakClass::Word;
    }

    // The sets above hold no character of the unified ideographs or of the
    // Hangul syllables, so those are ideographs at once; ASCII comes from a table.
    BreakClass classify(char32_t c)
    {
        if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF))
            return BreakClass::Ideograph;
        if (c < 0x80) {
            static const auto ascii = [] {
                std::array<BreakClass, 0x80> table {};
                for (char32_t k = 0; k < 0x80; ++k)
                    table[k] = classifyBySets(k);
                return table;
            }();
            return ascii[c];
        }
        return classifyBySets(c);
    }

    // Whether a line may break between a character of class `before` and one of
    // class `after`: after spaces, around ideographs, never before closing or
    // after opening punctuation, never inside a word or a dash pair.
    bool breakBetween(BreakClass before, BreakClass after)
    {
        if (after == BreakClass::Space || after == BreakClass::Close || before == BreakClass::Open)
            return false;
        if (before == BreakClass::Space)
            return true;
        if (before == BreakClass::Dash && after == BreakClass::Dash)
            return false;
        if (before == BreakClass::Word && after == BreakClass::Word)
            return false;
        if (before == BreakClass::Hyphen)
            return after == BreakClass::Word || after == BreakClass::Ideograph;
        if (after == BreakClass::Hyphen)
            return false;
        return true;
    }

    char32_t codePointAt(const std::u16string& text, std::size_t i)
    {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000)
            return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        return unit;
    }

    struct Cluster {
        std::int64_t start = 0; // in the paragraph
        std::size_t firstGlyph = 0;
        std::size_t endGlyph = 0;
        double advance = 0;
        BreakClass kind = BreakClass::Word;
        bool tab = false;
        const LoadedFont* font = nullptr;
    };

} // namespace

const LoadedFont& GlyphParagraph::loadedFont(const Font& font)
{
    static std::map<std::pair<std::string, double>, LoadedFont> fonts;
    auto key = std::make_pair(font.family, font.pointSize);
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;
    LoadedFont loaded;
    PangoContext* context = TypefaceContexts::shared().contextFor(font.family);
    PangoFontDescription* description = font.newDescription();
    loaded.font = pango_context_load_font(context, description);
    pango_font_description_free(description);
    if (loaded.font) {
        loaded.harfBuzz = pango_font_get_hb_font(loaded.font);
        loaded.scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(loaded.font));
        hb_font_extents_t extents {};
        if (loaded.harfBuzz)
            hb_font_get_h_extents(loaded.harfBuzz, &extents);
        loaded.ascent = static_cast<double>(extents.ascender) / PANGO_SCALE;
        loaded.height = static_cast<double>(extents.ascender - extents.descender) / PANGO_SCALE;
    }
    return fonts.emplace(key, loaded).first->second;
}

double GlyphParagraph::tabAdvance(double x) const
{
    double stop = (std::floor(x / tabInterval + glyphFitTolerance) + 1) * tabInterval;
    return stop - x;
}

std::unique_ptr<GlyphParagraph> GlyphParagraph::lay(const AttributedString& string, std::int64_t start,
    std::int64_t end, double width, const ParagraphStyle& style)
{
    auto paragraph = std::make_unique<GlyphParagraph>();
    paragraph->m_start = start;
    paragraph->m_width = width;
    paragraph->m_text
        = string.string().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    const std::u16string& text = paragraph->m_text;
    const auto length = static_cast<std::int64_t>(text.size());
    for (const auto& run : string.runs())
        paragraph->m_runColors.push_back(run.attributes.color);

    // Shape run by run, in one buffer per thread kept for the next paragraph.
    thread_local const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> kept(
        hb_buffer_create(), &hb_buffer_destroy);
    hb_buffer_t* buffer = kept.get();
    std::vector<Glyph>& glyphs = paragraph->m_glyphs;
    bool usable = true;
    const auto& runs = string.runs();
    for (std::size_t r = 0; r < runs.size() && usable; ++r) {
        std::int64_t from = std::max(runs[r].range.location, start);
        std::int64_t to = std::min(runs[r].range.end(), end);
        if (from >= to)
            continue;
        const LoadedFont& font = loadedFont(runs[r].attributes.font);
        if (!font.harfBuzz) {
            usable = false;
            break;
        }
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(length),
            static_cast<unsigned>(from - start), static_cast<int>(to - from));
        hb_buffer_guess_segment_properties(buffer);
        if (hb_buffer_get_direction(buffer) != HB_DIRECTION_LTR) {
            usable = false;
            break;
        }
        hb_shape(font.harfBuzz, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // Filled in place: a glyph built aside and copied in stalls on the copy.
        const std::size_t before = glyphs.size();
        glyphs.resize(before + count);
        for (unsigned g = 0; g < count; ++g) {
            if (infos[g].codepoint == 0 && text[infos[g].cluster] != u'\t') {
                usable = false;
                break;
            }
            Glyph& glyph = glyphs[before + g];
            glyph.index = infos[g].codepoint;
            glyph.cluster = infos[g].cluster;
            glyph.advance = static_cast<double>(positions[g].x_advance) / PANGO_SCALE;
            glyph.xOffset = static_cast<double>(positions[g].x_offset) / PANGO_SCALE;
            glyph.yOffset = static_cast<double>(positions[g].y_offset) / PANGO_SCALE;
            glyph.font = &font;
            glyph.run = r;
        }
    }
    if (!usable)
        return nullptr;

    // Clusters in text order with their advances and break classes.
    std::vector<Cluster> clusters;
    clusters.reserve(glyphs.size());
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        if (clusters.empty() || clusters.back().start != glyphs[g].cluster) {
            Cluster& cluster = clusters.emplace_back();
            cluster.start = glyphs[g].cluster;
            cluster.firstGlyph = g;
            char32_t c = codePointAt(text, static_cast<std::size_t>(cluster.start));
            cluster.kind = classify(c);
            cluster.tab = c == '\t';
            cluster.font = glyphs[g].font;
        }
        clusters.back().endGlyph = g + 1;
        clusters.back().advance += glyphs[g].advance;
    }

    auto emit = [&](std::size_t first, std::size_t last, double naturalWidth, bool lastOfParagraph) {
        Line& line = paragraph->m_lines.emplace_back();
        line.start = start + (first < clusters.size() ? clusters[first].start : length);
        line.end = start + (last < clusters.size() ? clusters[last].start : length);
        line.firstGlyph = first < clusters.size() ? clusters[first].firstGlyph : glyphs.size();
        line.endGlyph = last < clusters.size() ? clusters[last].firstGlyph : glyphs.size();
        line.naturalWidth = naturalWidth;
        line.justify = style.alignment == TextAlignment::Justified && !lastOfParagraph;
        // Kept in locals: the line's own fields would be stored and read back
        // for every cluster.
        double ascent = line.ascent;
        double height = line.height;
        for (std::size_t k = first; k < last; ++k) {
            ascent = std::max(ascent, clusters[k].font->ascent);
            height = std::max(height, clusters[k].font->height);
        }
        line.ascent = ascent;
        line.height = height;
        if (first == last) {
            const LoadedFont& font
                = loadedFont(string.attributesAt(std::min(line.start, string.length() - 1)).font);
            line.ascent = font.ascent;
            line.height = font.height;
        }
    };

    // Greedy breaking: the last opportunity that fits, else a cluster break.
    std::size_t lineStart = 0;
    while (true) {
        double x = 0;
        double widthAtBreak = 0;
        double inkWidth = 0; // without trailing spaces
        std::size_t lastBreak = 0;
        std::size_t k = lineStart;
        bool overflow = false;
        for (; k < clusters.size(); ++k) {
            const Cluster& cluster = clusters[k];
            if (k > lineStart && breakBetween(clusters[k - 1].kind, cluster.kind)) {
                lastBreak = k;
                widthAtBreak = inkWidth;
            }
            double advance = cluster.tab ? paragraph->tabAdvance(x) : cluster.advance;
            if (cluster.kind == BreakClass::Space && !cluster.tab) {
                x += advance;
                continue;
            }
            if (x + advance > width + glyphFitTolerance && k > lineStart) {
                overflow = true;
                break;
            }
            x += advance;
            inkWidth = x;
        }
        if (!overflow) {
            emit(lineStart, clusters.size(), inkWidth, true);
            break;
        }
        std::size_t breakAt = lastBreak > lineStart ? lastBreak : k;
        emit(lineStart, breakAt, lastBreak > lineStart ? widthAtBreak : inkWidth, false);
        lineStart = breakAt;
    }
    return paragraph;
}

void GlyphParagraph::drawLine(cairo_t* context, std::size_t index, double x, double baseline) const
{
    const Line& line = m_lines[index];
    if (line.firstGlyph >= line.endGlyph)
        return;
    // Justification widens the gaps after spaces, or between clusters when
    // the line has no space to widen.
    double extra = line.justify ? std::max(0.0, m_width - line.naturalWidth) : 0;
    std::int64_t lastInk = line.end - m_start;
    while (lastInk > line.start - m_start
        && classify(m_text[static_cast<std::size_t>(lastInk - 1)]) == BreakClass::Space
        && m_text[static_cast<std::size_t>(lastInk - 1)] != u'\t')
        --lastInk;
    int spaces = 0;
    int gaps = 0;
    auto nextClusterStart
        = [&](std::size_t g) { return g + 1 < line.endGlyph ? m_glyphs[g + 1].cluster : line.end - m_start; };
    for (std::size_t g = line.firstGlyph; g < line.endGlyph; ++g) {
        std::int64_t cluster = m_glyphs[g].cluster;
        std::int64_t next = nextClusterStart(g);
        if (next == cluster || next >= lastInk)
            continue;
        ++gaps;
        if (m_text[static_cast<std::size_t>(cluster)] == u' ')
            ++spaces;
    }
    double perSpace = spaces ? extra / spaces : 0;
    double perGap = !spaces && gaps ? extra / gaps : 0;

    std::vector<cairo_glyph_t> batch;
    const LoadedFont* batchFont = nullptr;
    std::size_t batchRun = SIZE_MAX;
    auto flush = [&] {
        if (batch.empty())
            return;
        cairo_set_scaled_font(context, batchFont->scaled);
        if (batchRun < m_runColors.size() && m_runColors[batchRun]) {
            const Color& color = *m_runColors[batchRun];
            cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
        }
        cairo_show_glyphs(context, batch.data(), static_cast<int>(batch.size()));
        batch.clear();
    };
    cairo_save(context);
    double pen = x;
    for (std::size_t g = line.firstGlyph; g < line.endGlyph; ++g) {
        const Glyph& glyph = m_glyphs[g];
        char16_t unit = m_text[static_cast<std::size_t>(glyph.cluster)];
        std::int64_t next = nextClusterStart(g);
        if (unit == u'\t') {
            pen += tabAdvance(pen - x);
        } else {
            if (glyph.font != batchFont || glyph.run != batchRun) {
                flush();
                batchFont = glyph.font;
                batchRun = glyph.run;
            }
            batch.push_back({ glyph.index, pen + glyph.xOffset, baseline - glyph.yOffset });
            pen += glyph.advance;
        }
        if (next != glyph.cluster && next < lastInk)
            pen += unit == u' ' ? perSpace : perGap;
    }
    flush();
    cairo_restore(context);
}

} // namespace text
