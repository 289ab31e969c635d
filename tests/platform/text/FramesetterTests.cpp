/*
 * Cuts text into frames with a Framesetter and checks the result both as data and as pixels. The
 * helper frames() walks a text by starting each frame where the last one's visible range ended,
 * and the tests then look at line ranges, tops and heights, break places and clamped ranges. Two
 * tests draw a frame on a Cairo image surface and read the alpha bytes back to see where ink
 * landed. Positions are counted in UTF-16 units, as in the source strings.
 */
#include "platform/text/Framesetter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

using namespace text;

namespace {
Attributes body(double size, double lineSpacing = 0, double paragraphSpacing = 0)
{
    return Attributes { Font::systemFont(size), Color { 0, 0, 0, 1 },
        ParagraphStyle { lineSpacing, paragraphSpacing, TextAlignment::Justified } };
}

std::u16string repeated(const std::u16string& piece, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Cuts the whole text into frames as a paginator does.
std::vector<Frame> frames(Framesetter& setter, Rect rect)
{
    std::vector<Frame> result;
    std::int64_t location = 0;
    do {
        result.push_back(setter.createFrame(location, rect));
        // A frame with no room for a line has a range that ends where it starts, so without this
        // stop the loop would ask for the same location for ever.
        if (result.back().visibleRange().length == 0)
            break;
        location = result.back().visibleRange().end();
    } while (location < setter.attributedString().length());
    return result;
}
}

TEST(Framesetter, framesCoverTheTextAndFitTheirRectangle)
{
    const std::u16string texts[] = {
        repeated(u"\t天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\n", 40),
        repeated(u"\tThe quick brown fox jumps over the lazy dog again and again.\n", 40),
        repeated(u"\t混合 mixed text 文字 with 𠀀 surrogates 𠀁 and words.\n", 40),
        // Paragraphs the primary font cannot set go through the fallback path.
        repeated(
            u"\t表情😀符号与普通文字相间😃的段落。\n\t普通段落，没有表情。\n\tمرحبا بالعالم وهذا نص عربي\n",
            20),
    };
    const Rect rect { 0, 0, 280, 400 };
    for (const auto& string : texts)
        for (double spacing : { 0.0, 6.0, 20.0 }) {
            Framesetter setter(AttributedString(string, body(18, spacing, spacing * 1.5)));
            std::u16string joined;
            for (const Frame& frame : frames(setter, rect)) {
                EXPECT_LE(frame.usedHeight(), rect.height + 0.01);
                ASSERT_FALSE(frame.lines().empty());
                // Within a frame each line must begin where the one before ended, the first at the
                // frame's own start.
                std::int64_t expect = frame.visibleRange().location;
                for (const auto& line : frame.lines()) {
                    EXPECT_EQ(line.range.location, expect);
                    expect = line.range.end();
                    // A line never starts inside a surrogate pair.
                    if (line.range.location > 0
                        && line.range.location < static_cast<std::int64_t>(string.size())) {
                        // Units from 0xDC00 to 0xDFFF are low surrogates; the bounds check above
                        // keeps the index inside the string.
                        EXPECT_FALSE(
                            string[line.range.location] >= 0xDC00 && string[line.range.location] < 0xE000);
                    }
                }
                joined += string.substr(frame.visibleRange().location, frame.visibleRange().length);
            }
            EXPECT_EQ(joined, string) << spacing;
        }
}

TEST(Framesetter, spacingSeparatesLinesAndParagraphs)
{
    const std::u16string string = repeated(u"天", 60) + u"\n" + repeated(u"地", 60);
    Framesetter setter(AttributedString(string, body(20, 5, 11)));
    Frame frame = setter.createFrame(0, { 0, 0, 300, 1000 });
    ASSERT_GE(frame.lines().size(), 4u);
    const auto& lines = frame.lines();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The newline belongs to the line it ends: with 60 characters in the first paragraph it
        // sits at index 60, and the line starting at 61 finds it just before itself.
        bool paragraphBreak = string[lines[i].range.location - 1] == u'\n';
        // Tops lie the previous line's height plus 5 apart, or plus 16 across the newline, where
        // both spacings add up.
        EXPECT_NEAR(
            lines[i].top - lines[i - 1].top, lines[i - 1].height + 5 + (paragraphBreak ? 11 : 0), 0.01);
    }
}

TEST(Framesetter, frameFromTheMiddleOfALineLaysOutTheRest)
{
    const std::u16string string = u"\t" + repeated(u"天地", 50);
    Framesetter setter(AttributedString(string, body(18)));
    Frame frame = setter.createFrame(7, { 0, 0, 280, 500 });
    // The text has 101 units, a tab and 50 pairs, so starting at 7 leaves 94.
    EXPECT_EQ(frame.visibleRange(), (Range { 7, static_cast<std::int64_t>(string.size()) - 7 }));
    EXPECT_EQ(frame.lines().front().range.location, 7);
}

TEST(Framesetter, rectangleTooSmallForALineShowsNothing)
{
    Framesetter setter(AttributedString(u"天地玄黄", body(30)));
    Frame frame = setter.createFrame(0, { 0, 0, 280, 10 });
    EXPECT_TRUE(frame.lines().empty());
    EXPECT_EQ(frame.visibleRange(), (Range { 0, 0 }));
    // A start past the end is pulled back to the text's length, 4, and nothing is shown.
    EXPECT_EQ(setter.createFrame(10, { 0, 0, 280, 500 }).visibleRange(), (Range { 4, 0 }));
}

TEST(Framesetter, drawingInksOnlyInsideTheFrame)
{
    // 800 characters are far more than the rectangle holds, so drawing that ignored the frame's
    // end would show up below it.
    Framesetter setter(AttributedString(repeated(u"天地玄黄宇宙洪荒", 100), body(18, 3)));
    const Rect rect { 20, 30, 200, 150 };
    Frame frame = setter.createFrame(0, rect);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 300);
    cairo_t* context = cairo_create(surface);
    frame.draw(context);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            // ARGB32 pixels are native-endian words, so on a little-endian machine the alpha is
            // the last of the four bytes.
            bool inked = data[y * stride + x * 4 + 3] > 0;
            // One pixel of slack on each side allows for antialiased edges: x may run from 19 to
            // 221 and y from 29 to 181.
            bool within = x >= rect.x - 1 && x <= rect.x + rect.width + 1 && y >= rect.y - 1
                && y <= rect.y + rect.height + 1;
            (within ? inside : outside) += inked;
        }
    cairo_surface_destroy(surface);
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

TEST(Framesetter, linesBreakAtAllowedPlacesOnly)
{
    const std::u16string cjk = repeated(u"“天地玄黄，宇宙洪荒。”日月盈昃，辰宿列张——寒来暑往！", 30);
    const std::u16string latin = repeated(u"supercalifragilistic expialidocious words wrap here. ", 30);
    for (double width : { 97.0, 150.0, 213.0, 280.0 }) {
        SCOPED_TRACE(width);
        for (const auto& string : { cjk, latin }) {
            Framesetter setter(AttributedString(string, body(18)));
            // The great height puts the whole text in one frame, so line ends come from the width
            // and not from a page border.
            Frame frame = setter.createFrame(0, { 0, 0, width, 100000 });
            const auto& lines = frame.lines();
            ASSERT_GT(lines.size(), 2u);
            for (std::size_t i = 1; i < lines.size(); ++i) {
                char16_t first = string[lines[i].range.location];
                char16_t last = string[lines[i].range.location - 1];
                EXPECT_EQ(std::u16string_view(u"，。！”").find(first), std::u16string_view::npos)
                    << "line " << i;
                EXPECT_NE(last, u'“') << "line " << i;
                EXPECT_FALSE(first == u'—' && last == u'—') << "line " << i;
                // Words break only after a space (or where a word is wider than the line).
                if (string == latin && width >= 213) {
                    EXPECT_EQ(last, u' ') << "line " << i;
                }
            }
        }
    }
}

TEST(Framesetter, justifiedLinesReachTheRightEdgeExceptTheLast)
{
    // If each glyph is 18 wide, 14 of them take 252 of the 257, so a justified line has to spread
    // out to reach the edge. The 92 characters then leave 8 on the last line, which ends near 144.
    const std::u16string string = repeated(u"天地玄黄，宇宙洪荒。", 9) + u"日月";
    const Rect rect { 0, 0, 257, 500 };
    for (auto alignment : { TextAlignment::Justified, TextAlignment::Natural }) {
        Attributes attributes = body(18);
        attributes.paragraphStyle.alignment = alignment;
        Framesetter setter(AttributedString(string, attributes));
        Frame frame = setter.createFrame(0, rect);
        ASSERT_GE(frame.lines().size(), 3u);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 500);
        cairo_t* context = cairo_create(surface);
        frame.draw(context);
        cairo_destroy(context);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto rightmostInk = [&](const Frame::Line& line) {
            // Stays -1 when the line has no ink; the threshold below passes over faint antialiased
            // pixels.
            int right = -1;
            for (int y = static_cast<int>(line.top); y < static_cast<int>(line.top + line.height); ++y)
                for (int x = 0; x < 300; ++x)
                    if (data[y * stride + x * 4 + 3] > 0x40)
                        right = std::max(right, x);
            return right;
        };
        const int first = rightmostInk(frame.lines()[0]);
        const int last = rightmostInk(frame.lines().back());
        if (alignment == TextAlignment::Justified)
            EXPECT_GE(first, 257 - 4);
        else
            EXPECT_LT(first, 257 - 4);
        // The paragraph's last line is not stretched, whichever alignment is set.
        EXPECT_LT(last, 257 - 40);
        cairo_surface_destroy(surface);
    }
}
