/*
 * Pins down how the chapter bubble sizes, places, colours and hides itself, by loading it from its
 * nib and comparing exact frames and timings with a simulated screen and clock.
 */
#include "reader/ChapterMessageView.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

class ChapterMessageViewTest : public testsupport::UiTest { };

TEST_F(ChapterMessageViewTest, bubbleSizesAndPlacesItselfByTitleWidth)
{
    ui::Screen::main().setSize({ 320, 568 });
    auto bubble = ChapterMessageView::loadFromNib();
    EXPECT_EQ(bubble->cornerRadius(), 8);
    EXPECT_DOUBLE_EQ(bubble->alpha(), 0.75);

    // Ideographs of the 14-point system font are 14 points wide each.
    const std::string fiveWide = "第五章风云";
    std::string longTitle;
    for (int i = 0; i < 8; ++i)
        longTitle += fiveWide; // 560 points, wider than the screen
    struct Case {
        const char* name;
        std::optional<std::string> title, percentage;
        ui::Rect frame;
    };
    // Width is the title's plus 20, capped at the screen's less 60, and centred: five ideographs
    // give 70 + 20 = 90 at x (320 - 90) / 2 = 115, while 560 is cut to 260 at 30. Top and height
    // change together, so the bottom edge stays at -8.
    const Case cases[] = {
        { "long title", longTitle, "12.5%", { 30, -55, 260, 47 } },
        { "short title", fiveWide, "12.5%", { 115, -55, 90, 47 } },
        { "short title, no percentage", fiveWide, std::nullopt, { 115, -35, 90, 27 } },
        { "short title, empty percentage", fiveWide, "", { 115, -35, 90, 27 } },
        { "long title, no percentage", longTitle, std::nullopt, { 30, -35, 260, 27 } },
        { "percentage only", std::nullopt, "37.5%", { 150, -35, 20, 27 } },
    };
    // One bubble takes the cases in turn, so each call must also clear what the previous one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bubble->setTitle(c.title, c.percentage);
        EXPECT_EQ(bubble->frame(), c.frame);
        EXPECT_EQ(bubble->chapterTitleLable()->text(), c.title.value_or(""));
        EXPECT_EQ(bubble->chapterPercentageLable()->text(), c.percentage.value_or(""));
    }
    EXPECT_EQ(bubble->chapterTitleLable()->textColor(), ui::Color::rgb(240, 240, 240));
    EXPECT_EQ(bubble->chapterPercentageLable()->textColor(), ui::Color::rgb(255, 159, 81));
}

TEST_F(ChapterMessageViewTest, hideFadesThenHidesAndRestoresAlpha)
{
    auto bubble = ChapterMessageView::loadFromNib();
    bubble->hide(true);
    advance(0.2);
    EXPECT_FALSE(bubble->isHidden());
    advance(0.05);
    EXPECT_TRUE(bubble->isHidden());
    // The alpha ends at 1, not at the 0.75 the nib gives.
    EXPECT_EQ(bubble->alpha(), 1);
}
