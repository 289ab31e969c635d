#include "platform/ui/AttributedLabel.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

namespace {

class AttributedLabelTest : public testsupport::UiTest { };

// Regression: with no line limit the text was ellipsized to one line.
TEST_F(AttributedLabelTest, unlimitedLinesWrapInsteadOfEllipsizing)
{
    ui::AttributedLabel label;
    label.setFont(ui::Font::systemFont(14));
    label.setText("验证码的有效期为30分钟，若您无法成功获取验证码，请拨打客服电话获取");
    const double oneLine = label.sizeThatFits({ 1000, 1000 }).height;
    label.setNumberOfLines(0);
    EXPECT_GT(label.sizeThatFits({ 200, 1000 }).height, 2 * oneLine);
    label.setNumberOfLines(1);
    EXPECT_EQ(label.sizeThatFits({ 200, 1000 }).height, oneLine);
}

// A point over the text names the character drawn there; beside it, nothing.
TEST_F(AttributedLabelTest, offsetAtNamesTheCharacterUnderAPoint)
{
    ui::AttributedLabel label;
    label.setFont(ui::Font::systemFont(20));
    label.setText("ab《使用协议》");
    const ui::Size size = label.sizeThatFits({ 1000, 100 });
    label.setFrame({ 0, 0, size.width, 40 });
    const double middle = 20;
    auto first = label.offsetAt({ 1, middle });
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 0);
    auto last = label.offsetAt({ size.width - 1, middle });
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, 7);
    EXPECT_FALSE(label.offsetAt({ size.width + 20, middle }));
    EXPECT_FALSE(label.offsetAt({ 1, 1 })); // above the centred line
}

} // namespace
