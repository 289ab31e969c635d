/*
 * Lays out the same paginated text with no helper threads and then with one and three, and checks
 * that the results are identical. paginate() walks a text frame by frame and flattens line ranges,
 * measures, glyphs and drawn pixels into one Pages value, which the test compares member by
 * member. The thread setting is static and so shared between layouts, which is why LayoutThreads
 * changes it for one scope at a time.
 */
#include "platform/text/Framesetter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace text;

namespace {

std::u16string timesOver(const std::u16string& piece, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Sets the layout threads for one scope and puts the previous ones back.
class LayoutThreads {
public:
    // The old setting is read in the initializer list, before the body overwrites it.
    explicit LayoutThreads(TextLayout::Threads threads)
        : m_previous(TextLayout::threads())
    {
        TextLayout::setThreads(threads);
    }
    ~LayoutThreads() { TextLayout::setThreads(m_previous); }

private:
    TextLayout::Threads m_previous;
};

// Everything a paginated text is made of, down to each glyph and each page's
// pixels, so that two layouts can be compared whole.
struct Pages {
    std::vector<std::int64_t> lineNumbers; // per line: ranges, glyph places, metrics
    std::vector<double> lineMeasures;
    std::vector<std::vector<unsigned char>> pixels; // per page
};

Pages paginate(const AttributedString& string, Rect rect)
{
    Pages pages;
    Framesetter setter(string);
    std::int64_t location = 0;
    do {
        Frame frame = setter.createFrame(location, rect);
        pages.lineNumbers.push_back(frame.visibleRange().location);
        pages.lineNumbers.push_back(frame.visibleRange().length);
        for (const Frame::Line& line : frame.lines()) {
            const LaidLine& laid = *line.laid;
            pages.lineNumbers.insert(pages.lineNumbers.end(),
                { line.range.location, line.range.length, laid.endsParagraph, laid.glyphs != nullptr });
            pages.lineMeasures.insert(
                pages.lineMeasures.end(), { line.top, line.baseline, line.height, laid.x, laid.ascent });
            // A line with a Pango layout line records just its start index and length; its glyphs
            // are compared through the page pixels. Other lines are read through laid.glyphs,
            // which is used without a check and so must be set there.
            if (laid.line) {
                pages.lineNumbers.insert(
                    pages.lineNumbers.end(), { laid.line->start_index, laid.line->length });
                continue;
            }
            // The glyphs belong to the paragraph, and the line names its own share as a half-open
            // range from firstGlyph to endGlyph.
            const GlyphParagraph::Line& glyphLine = laid.glyphs->lines()[laid.glyphLine];
            pages.lineNumbers.insert(pages.lineNumbers.end(),
                { glyphLine.start, glyphLine.end, glyphLine.justify,
                    static_cast<std::int64_t>(glyphLine.endGlyph - glyphLine.firstGlyph) });
            pages.lineMeasures.push_back(glyphLine.naturalWidth);
            for (std::size_t g = glyphLine.firstGlyph; g < glyphLine.endGlyph; ++g) {
                const GlyphParagraph::Glyph& glyph = laid.glyphs->glyphs()[g];
                pages.lineNumbers.insert(pages.lineNumbers.end(),
                    { glyph.index, glyph.cluster, glyph.advance, glyph.xOffset, glyph.yOffset, glyph.run });
            }
        }
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(rect.width), static_cast<int>(rect.height));
        cairo_t* context = cairo_create(surface);
        frame.draw(context);
        cairo_destroy(context);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The bytes are copied because the surface's memory goes away with it below. At 300 by 420
        // that is 1200 bytes a row and 504000 a page.
        pages.pixels.emplace_back(
            data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface));
        cairo_surface_destroy(surface);
        // An empty frame would not move the location on, so the walk ends here.
        if (frame.visibleRange().length == 0)
            break;
        location = frame.visibleRange().end();
    } while (location < string.length());
    return pages;
}

AttributedString withTitle(const std::u16string& title, const std::u16string& body)
{
    const Color ink { 0.2, 0.1, 0, 1 };
    AttributedString string(title + u"\n" + body,
        Attributes { Font::systemFont(18), ink, ParagraphStyle { 8, 12, TextAlignment::Justified } });
    // The extra unit takes in the newline, so the title's whole paragraph has one style: a title
    // of 6 units gives the range 0 to 7, end excluded.
    string.setAttributes(
        Attributes { Font::systemFont(26), ink, ParagraphStyle { 4, 30, TextAlignment::Natural } },
        { 0, static_cast<std::int64_t>(title.size()) + 1 });
    // A coloured stretch inside a paragraph makes runs of its own.
    string.setAttributes(Attributes { Font::systemFont(18), Color { 0.8, 0, 0, 1 },
                             ParagraphStyle { 8, 12, TextAlignment::Justified } },
        { static_cast<std::int64_t>(title.size()) + 40, 25 });
    return string;
}

} // namespace

// Paragraphs laid on helper threads must give the very lines, glyphs, pages
// and pixels of the layout on one thread.
TEST(TextLayout, paragraphsLaidOnHelperThreadsGiveTheSamePages)
{
    const AttributedString cases[] = {
        withTitle(u"第1章 铜灯",
            timesOver(
                u"　　河湾里的灯坊开了三代，门口那盏铜灯从来没有熄过。阿岚每天天不亮就起来擦灯罩。\n", 120)),
        withTitle(u"Chapter One",
            timesOver(u"\tThe quick brown fox jumps over the lazy dog, again and again, until dusk.\n", 80)),
        withTitle(u"混合 Mixed",
            timesOver(
                u"混合 mixed text 文字 with 𠀀 surrogates 𠀁 and words—dashes—and hyphen-ated ones.\n\n",
                60)),
        // Emoji and right-to-left paragraphs are set by Pango, between HarfBuzz ones.
        withTitle(u"第2章",
            timesOver(
                u"\t表情😀符号与普通文字相间😃的段落。\n\t普通段落，没有表情。\n\tمرحبا بالعالم وهذا نص عربي\n",
                30)),
        // Short and empty paragraphs, with no run before the text's end.
        AttributedString(timesOver(u"短句。\n\n一行 a line.\n", 200),
            Attributes { Font::systemFont(12), std::nullopt, ParagraphStyle {} }),
    };
    const Rect rect { 0, 0, 300, 420 };
    for (const AttributedString& string : cases) {
        Pages serial;
        {
            // The inner block puts the old setting back before the helper runs begin.
            LayoutThreads one({ 0, std::numeric_limits<std::int64_t>::max() });
            serial = paginate(string, rect);
        }
        // With fewer than three pages there would be little to compare across frame borders.
        ASSERT_GT(serial.pixels.size(), 2u);
        for (int helpers : { 1, 3 }) {
            LayoutThreads many({ helpers, 0 });
            Pages parallel = paginate(string, rect);
            EXPECT_EQ(parallel.lineNumbers, serial.lineNumbers) << helpers << " helpers";
            // Measures must be equal, not merely close, so no tolerance is given.
            EXPECT_EQ(parallel.lineMeasures, serial.lineMeasures) << helpers << " helpers";
            // A truth check in place of EXPECT_EQ keeps a mismatch from printing page bytes.
            EXPECT_TRUE(parallel.pixels == serial.pixels) << helpers << " helpers";
        }
    }
}
