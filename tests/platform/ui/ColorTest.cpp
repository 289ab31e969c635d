/*
 * Checks how text and packed integers become a Color. A table runs each text through fromHex and
 * compares the 0 to 255 channels and the alpha with the expected numbers, or expects an empty
 * result. Two direct comparisons follow for short digits and for the integer form.
 */
#include "platform/ui/Color.h"

#include <gtest/gtest.h>

using ui::Color;

TEST(ColorTest, fromHexReadsEveryLengthAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool valid;
        int r, g, b;
        double alpha;
    };
    // A short form doubles each digit: in "#f908", 9 becomes 0x99 = 153 and the fourth digit 8
    // becomes alpha 0x88 / 255.
    const Case cases[] = {
        { "#3A3A3A", true, 58, 58, 58, 1 },
        { "ff9f51", true, 255, 159, 81, 1 },
        { "#f90", true, 255, 153, 0, 1 },
        { "#f908", true, 255, 153, 0, 0x88 / 255.0 },
        { "#FF9F5180", true, 255, 159, 81, 0x80 / 255.0 },
        { "#12345", false, 0, 0, 0, 0 },
        { "", false, 0, 0, 0, 0 },
        { "#", false, 0, 0, 0, 0 },
        { "#gg0000", false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = Color::fromHex(std::string(c.text));
        // ASSERT ends the test here on a mismatch, so the reads below do not dereference an empty
        // optional.
        ASSERT_EQ(color.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(color->red255(), c.r);
        EXPECT_EQ(color->green255(), c.g);
        EXPECT_EQ(color->blue255(), c.b);
        EXPECT_NEAR(color->alpha, c.alpha, 1e-9);
    }
    // Three digits equal the six-digit form with each digit doubled.
    EXPECT_EQ(Color::fromHex(std::string("#abc")), Color::fromHex(std::string("#aabbcc")));
    EXPECT_EQ(Color::fromHex(0xFF9F51u), Color::rgb(255, 159, 81));
}
