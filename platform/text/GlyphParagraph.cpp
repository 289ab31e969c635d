/*
 * Loads fonts, shapes a paragraph into glyphs, breaks it into lines and draws them. lay() shapes
 * each attribute run, folds the glyphs into clusters with a width and a break class, and fills
 * lines from those clusters; the paragraph keeps just the glyphs and lines. drawLine() reads them
 * back, spreads the justification space and hands Cairo the glyphs in batches. Fonts sit in a
 * process-wide cache and Source holds pointers into it, so a run's font has to be loaded before
 * its glyphs can be drawn.
 */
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

    // Hyphen must stay last, because breakBetween sizes its table from it.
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
        // These ranges also cover full-width punctuation and the ideographic space, so the sets
        // and the space test must come first: U+FF0C lies in the last but one range but has
        // already been returned as Close.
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
    bool breakBetweenClasses(BreakClass before, BreakClass after)
    {
        // No break before a space keeps a row of spaces with the text before it, so the break
        // falls after the last space.
        if (after == BreakClass::Space || after == BreakClass::Close || before == BreakClass::Open)
            return false;
        if (before == BreakClass::Space)
            return true;
        if (before == BreakClass::Dash && after == BreakClass::Dash)
            return false;
        if (before == BreakClass::Word && after == BreakClass::Word)
            return false;
        // A hyphen stays with the word before it and lets the line break after it, so "well-known"
        // may split into "well-" and "known".
        if (before == BreakClass::Hyphen)
            return after == BreakClass::Word || after == BreakClass::Ideograph;
        if (after == BreakClass::Hyphen)
            return false;
        return true;
    }

    // The same answers from a table, once per cluster while breaking lines.
    bool breakBetween(BreakClass before, BreakClass after)
    {
        constexpr std::size_t classes = static_cast<std::size_t>(BreakClass::Hyphen) + 1;
        static const auto table = [] {
            std::array<std::array<bool, classes>, classes> answers {};
            for (std::size_t b = 0; b < classes; ++b)
                for (std::size_t a = 0; a < classes; ++a)
                    answers[b][a]
                        = breakBetweenClasses(static_cast<BreakClass>(b), static_cast<BreakClass>(a));
            return answers;
        }();
        return table[static_cast<std::size_t>(before)][static_cast<std::size_t>(after)];
    }

    // Joins a surrogate pair into one code point: D840 DC00 gives 0x10000 + (0x40 << 10) + 0 =
    // 0x20000. An unpaired surrogate comes back as it is and is later classed as Word.
    char32_t codePointAt(const char16_t* text, std::size_t length, std::size_t i)
    {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000)
            return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        return unit;
    }

    double points(std::int32_t units) { return static_cast<double>(units) / PANGO_SCALE; }

    // The smallest piece a line can be broken into: the glyphs to which HarfBuzz gave the same
    // text offset, so a ligature or a letter with its marks stays whole.
    struct Cluster {
        std::int32_t start = 0; // in the paragraph
        std::uint32_t firstGlyph = 0;
        double advance = 0;
        std::uint32_t run = 0;
        BreakClass kind = BreakClass::Word;
        bool tab = false;
    };

} // namespace

const LoadedFont& GlyphParagraph::loadedFont(const Font& font)
{
    // References into a std::map survive later insertions, which lets Source keep plain pointers
    // to the entries. The map has no lock of its own, so callers must hold the typeface lock. A
    // font that failed to load is kept too, with null pointers.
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
        // The descender is negative below the baseline, so subtracting it adds the depth: 15360
        // and -5120 units give an ascent of 15 and a height of 20.
        loaded.height = static_cast<double>(extents.ascender - extents.descender) / PANGO_SCALE;
    }
    return fonts.emplace(key, loaded).first->second;
}

// Gives the distance to the next multiple of tabInterval beyond x. With an interval of 40, x = 50
// gives 30 and x = 40 gives a full 40. The tolerance makes a position a hair short of a stop count
// as on it, so rounding can't produce a tab of almost no width.
double GlyphParagraph::tabAdvance(double x) const
{
    double stop = (std::floor(x / tabInterval + glyphFitTolerance) + 1) * tabInterval;
    return stop - x;
}

GlyphParagraph::Source::Source(const AttributedString& string)
    : m_string(string)
    , m_fonts(string.runs().size(), nullptr)
{
}

// Writes to m_fonts on the first request for a run; once each entry is filled it only reads, which
// is what laying on several threads relies on.
const LoadedFont& GlyphParagraph::Source::font(std::size_t run)
{
    if (!m_fonts[run])
        m_fonts[run] = &loadedFont(m_string.runs()[run].attributes.font);
    return *m_fonts[run];
}

// An index past the end gets the last run's font; -1, which lay() passes for an empty text, gets
// the default font.
const LoadedFont& GlyphParagraph::Source::fontAt(std::int64_t index)
{
    const auto& runs = m_string.runs();
    auto it = std::upper_bound(runs.begin(), runs.end(), index,
        [](std::int64_t value, const AttributedString::Run& run) { return value < run.range.location; });
    if (it != runs.begin())
        return font(static_cast<std::size_t>(it - runs.begin() - 1));
    if (!m_defaultFont)
        m_defaultFont = &loadedFont(Attributes {}.font);
    return *m_defaultFont;
}

void GlyphParagraph::Source::loadAll()
{
    for (std::size_t run = 0; run < m_fonts.size(); ++run)
        font(run);
    // The default font is asked for only where no run covers a line.
    const auto& runs = m_string.runs();
    if (runs.empty() || runs.front().range.location > 0)
        fontAt(-1);
}

std::unique_ptr<GlyphParagraph> GlyphParagraph::lay(
    Source& source, std::int64_t start, std::int64_t end, double width, const ParagraphStyle& style)
{
    const AttributedString& string = source.string();
    auto paragraph = std::make_unique<GlyphParagraph>();
    // text() reads m_source and m_start, so both must be set before the call below. The source is
    // not owned and has to outlive the paragraph.
    paragraph->m_source = &source;
    paragraph->m_start = start;
    paragraph->m_width = width;
    const char16_t* text = paragraph->text();
    const auto length = end - start;

    // Shape run by run, in one buffer per thread kept for the next paragraph,
    // and gather clusters (in text order, with their advances and break
    // classes) as the glyphs come; the clusters are kept for the next
    // paragraph too.
    thread_local const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> kept(
        hb_buffer_create(), &hb_buffer_destroy);
    thread_local std::vector<Cluster> clusters;
    clusters.clear();
    hb_buffer_t* buffer = kept.get();
    std::vector<Glyph>& glyphs = paragraph->m_glyphs;
    glyphs.reserve(static_cast<std::size_t>(length));
    std::size_t clusterCount = 0;
    double totalAdvance = 0;
    // Whether every glyph is in one font, whose metrics are then each line's.
    const LoadedFont* runFont = nullptr;
    bool oneFont = true;
    const auto& runs = string.runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::int64_t from = std::max(runs[r].range.location, start);
        std::int64_t to = std::min(runs[r].range.end(), end);
        if (from >= to)
            continue;
        const LoadedFont& font = source.font(r);
        if (!font.harfBuzz)
            return nullptr;
        hb_buffer_clear_contents(buffer);
        // The whole paragraph is passed, with the run as the part to shape. HarfBuzz thus sees the
        // neighbouring characters as context, and cluster values count from the paragraph's start
        // rather than the run's.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), static_cast<int>(length),
            static_cast<unsigned>(from - start), static_cast<int>(to - from));
        hb_buffer_guess_segment_properties(buffer);
        if (hb_buffer_get_direction(buffer) != HB_DIRECTION_LTR)
            return nullptr;
        hb_shape(font.harfBuzz, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        // Written in place through pointers: a push per glyph and per cluster
        // cost more than the writing.
        const std::size_t glyphBase = glyphs.size();
        glyphs.resize(glyphBase + count);
        clusters.resize(clusterCount + count);
        Glyph* glyph = glyphs.data() + glyphBase;
        Cluster* cluster = clusters.data() + clusterCount;
        Cluster* last = clusterCount ? cluster - 1 : nullptr;
        for (unsigned g = 0; g < count; ++g, ++glyph) {
            const auto at = static_cast<std::int32_t>(infos[g].cluster);
            // Glyph 0 means the font lacks the character. A tab may lack one, since its width
            // comes from tabAdvance() and its glyph is not drawn.
            if (infos[g].codepoint == 0 && text[at] != u'\t')
                return nullptr;
            *glyph = { infos[g].codepoint, at, positions[g].x_advance, positions[g].x_offset,
                positions[g].y_offset, static_cast<std::uint32_t>(r) };
            const double advance = points(positions[g].x_advance);
            totalAdvance += advance;
            // In left-to-right text the glyphs of one cluster stand next to each other, so
            // comparing with the last cluster is enough to merge them.
            if (last && last->start == at) {
                last->advance += advance;
                continue;
            }
            last = cluster++;
            last->start = at;
            last->firstGlyph = static_cast<std::uint32_t>(glyphBase + g);
            last->advance = advance;
            // A cluster of several characters is classed by its first one.
            const char32_t c = codePointAt(text, static_cast<std::size_t>(length), infos[g].cluster);
            last->kind = classify(c);
            last->tab = c == '\t';
            last->run = static_cast<std::uint32_t>(r);
        }
        clusterCount = static_cast<std::size_t>(cluster - clusters.data());
        clusters.resize(clusterCount);
        // Comparing addresses works because the cache holds one entry per family and size; runs
        // that differ only in colour still count as one font.
        if (runFont && runFont != &font)
            oneFont = false;
        runFont = &font;
    }
    // This is only an estimate for the reservation; the test also avoids dividing by a zero width.
    if (width > 0)
        paragraph->m_lines.reserve(
            std::min(clusters.size(), static_cast<std::size_t>(totalAdvance / width)) + 1);

    // Records clusters [first, last) as a line. An index equal to clusters.size() stands for the
    // paragraph's end, and adding `start` turns paragraph offsets into offsets of the whole text.
    auto emit = [&](std::size_t first, std::size_t last, double naturalWidth, bool lastOfParagraph) {
        Line& line = paragraph->m_lines.emplace_back();
        line.start = start + (first < clusters.size() ? clusters[first].start : length);
        line.end = start + (last < clusters.size() ? clusters[last].start : length);
        line.firstGlyph = first < clusters.size() ? clusters[first].firstGlyph : glyphs.size();
        line.endGlyph = last < clusters.size() ? clusters[last].firstGlyph : glyphs.size();
        line.naturalWidth = naturalWidth;
        line.justify = style.alignment == TextAlignment::Justified && !lastOfParagraph;
        // Kept in locals: the line's own fields would be stored and read back
        // for every cluster. A font is looked at once per stretch of its run.
        double ascent = line.ascent;
        double height = line.height;
        if (oneFont && first < last) {
            ascent = std::max(ascent, runFont->ascent);
            height = std::max(height, runFont->height);
        }
        std::uint32_t seen = UINT32_MAX;
        for (std::size_t k = first; k < last && !oneFont; ++k) {
            if (clusters[k].run == seen)
                continue;
            seen = clusters[k].run;
            const LoadedFont& font = source.loaded(seen);
            ascent = std::max(ascent, font.ascent);
            height = std::max(height, font.height);
        }
        line.ascent = ascent;
        line.height = height;
        // Only an empty paragraph gets here, and it still needs a height. The index is held to the
        // last character because the paragraph may start at the very end of the text.
        if (first == last) {
            const LoadedFont& font = source.fontAt(std::min(line.start, string.length() - 1));
            line.ascent = font.ascent;
            line.height = font.height;
        }
    };

    // Greedy breaking: the last opportunity that fits, else a cluster break.
    std::size_t lineStart = 0;
    // Each pass sets one line. With a width of 50 and ideographs of 20, the third would reach 60,
    // so the line takes two and the next pass starts at the third. Measuring restarts at x = 0
    // because a tab's width depends on its place in the line.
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
            // Spaces move x but are not tested against the width, so trailing ones may hang over
            // the edge and stay out of inkWidth. Tabs are tested like visible characters.
            if (cluster.kind == BreakClass::Space && !cluster.tab) {
                x += advance;
                continue;
            }
            // The first cluster is accepted even if it is wider than the line; otherwise the line
            // would be empty and the loop would not advance.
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
        // Without a break opportunity, as in a word longer than the line, the cut falls before the
        // cluster that overflowed.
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
    const char16_t* chars = text();
    // Justification widens the gaps after spaces, or between clusters when
    // the line has no space to widen.
    double extra = line.justify ? std::max(0.0, m_width - line.naturalWidth) : 0;
    // Steps back over trailing spaces, but not tabs, to match how naturalWidth was measured.
    std::int64_t lastInk = line.end - m_start;
    while (lastInk > line.start - m_start
        && classify(chars[static_cast<std::size_t>(lastInk - 1)]) == BreakClass::Space
        && chars[static_cast<std::size_t>(lastInk - 1)] != u'\t')
        --lastInk;
    int spaces = 0;
    int gaps = 0;
    auto nextClusterStart
        = [&](std::size_t g) { return g + 1 < line.endGlyph ? m_glyphs[g + 1].cluster : line.end - m_start; };
    for (std::size_t g = line.firstGlyph; g < line.endGlyph; ++g) {
        std::int64_t cluster = m_glyphs[g].cluster;
        std::int64_t next = nextClusterStart(g);
        // An equal offset means the cluster has more glyphs to come, and the last visible cluster
        // gets no gap after it, so ten ideographs have nine gaps.
        if (next == cluster || next >= lastInk)
            continue;
        ++gaps;
        if (chars[static_cast<std::size_t>(cluster)] == u' ')
            ++spaces;
    }
    // One of the two shares is always zero: 12 points over 3 spaces add 4 to each, while without
    // spaces 18 points over 9 gaps add 2 to each.
    double perSpace = spaces ? extra / spaces : 0;
    double perGap = !spaces && gaps ? extra / gaps : 0;

    std::vector<cairo_glyph_t> batch;
    const LoadedFont* batchFont = nullptr;
    std::size_t batchRun = SIZE_MAX;
    // Cairo draws a batch with one scaled font and one colour, so the batch must go out before
    // either changes.
    auto flush = [&] {
        if (batch.empty())
            return;
        cairo_set_scaled_font(context, batchFont->scaled);
        const auto& runs = m_source->string().runs();
        if (batchRun < runs.size() && runs[batchRun].attributes.color) {
            const Color& color = *runs[batchRun].attributes.color;
            cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
        }
        cairo_show_glyphs(context, batch.data(), static_cast<int>(batch.size()));
        batch.clear();
    };
    cairo_save(context);
    double pen = x;
    for (std::size_t g = line.firstGlyph; g < line.endGlyph; ++g) {
        const Glyph& glyph = m_glyphs[g];
        char16_t unit = chars[static_cast<std::size_t>(glyph.cluster)];
        std::int64_t next = nextClusterStart(g);
        if (unit == u'\t') {
            // Tab stops count from the line's left end, as in lay(), so x is taken off the pen
            // first.
            pen += tabAdvance(pen - x);
        } else {
            const LoadedFont* font = &m_source->loaded(glyph.run);
            // The run is compared as well as the font, because the colour belongs to the run.
            if (font != batchFont || glyph.run != batchRun) {
                flush();
                batchFont = font;
                batchRun = glyph.run;
            }
            // HarfBuzz offsets grow upwards and Cairo's y grows downwards, hence the subtraction.
            batch.push_back({ glyph.index, pen + points(glyph.xOffset), baseline - points(glyph.yOffset) });
            pen += points(glyph.advance);
        }
        // The condition must match the counting loop above, or the shares would not add up to the
        // extra width. Waiting for a cluster's last glyph keeps marks on their letter.
        if (next != glyph.cluster && next < lastInk)
            pen += unit == u' ' ? perSpace : perGap;
    }
    // The last batch is still pending here and must be drawn before the context's state is
    // restored.
    flush();
    cairo_restore(context);
}

} // namespace text
