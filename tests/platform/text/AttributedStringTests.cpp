/*
 * These tests set a font size on part of a ten-character string and check the runs that result,
 * both in the string itself and in a substring cut from it.
 */
#include "platform/text/AttributedString.h"

#include <gtest/gtest.h>

using text::AttributedString;
using text::Attributes;
using text::Range;

namespace {
Attributes sized(double size) { return Attributes { text::Font::systemFont(size), {}, {} }; }
}

TEST(AttributedString, runsStayContiguousAndLastSettingWins)
{
    struct Case {
        Range set;
        std::vector<std::pair<Range, double>> expected;
    };
    // Ranges are a location and a length, clipped to the string: { 7, 100 } covers only the last
    // three characters, and { -5, 6 } ends at 1 and so covers only the first. An empty range
    // leaves the single run whole.
    const Case cases[] = {
        { { 0, 10 }, { { { 0, 10 }, 20 } } },
        { { 0, 3 }, { { { 0, 3 }, 20 }, { { 3, 7 }, 10 } } },
        { { 4, 2 }, { { { 0, 4 }, 10 }, { { 4, 2 }, 20 }, { { 6, 4 }, 10 } } },
        { { 7, 100 }, { { { 0, 7 }, 10 }, { { 7, 3 }, 20 } } },
        { { -5, 6 }, { { { 0, 1 }, 20 }, { { 1, 9 }, 10 } } },
        { { 3, 0 }, { { { 0, 10 }, 10 } } },
    };
    for (const Case& c : cases) {
        AttributedString string(u"0123456789", sized(10));
        string.setAttributes(sized(20), c.set);
        ASSERT_EQ(string.runs().size(), c.expected.size()) << c.set.location;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(string.runs()[i].range, c.expected[i].first);
            EXPECT_EQ(string.runs()[i].attributes.font.pointSize, c.expected[i].second);
        }
    }
}

TEST(AttributedString, substringKeepsAttributesShifted)
{
    AttributedString string(u"0123456789", sized(10));
    string.setAttributes(sized(20), { 2, 3 });
    // Size 20 covers positions 2 to 4 and the piece starts at 3, so its first two characters have
    // it and the third does not.
    AttributedString piece = string.substring({ 3, 4 });
    EXPECT_EQ(piece.string(), u"3456");
    EXPECT_EQ(piece.attributesAt(0).font.pointSize, 20);
    EXPECT_EQ(piece.attributesAt(1).font.pointSize, 20);
    EXPECT_EQ(piece.attributesAt(2).font.pointSize, 10);
}
