/*
 * Renders the back of a turned page from a small coloured page and probes the pixels. The page is
 * captured into an image, mirrored left to right, and laid at alpha 0.8 over grey, so each probe
 * checks both the position and the blending.
 */
#include "reader/PageBackVCtrl.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/UiTest.h"

#include <gtest/gtest.h>

class PageBackVCtrlTest : public testsupport::UiTest { };

TEST_F(PageBackVCtrlTest, backIsTheMirroredPageAtAlphaPointEightOnGrey)
{
    ui::Screen::main().setSize({ 320, 480 });
    // A page: red left half, blue right half, a green mark near the top left.
    auto page = std::make_shared<ui::ViewController>();
    page->view()->setFrame({ 0, 0, 320, 480 });
    page->view()->setBackgroundColor(ui::Color::rgb(255, 0, 0));
    auto right = std::make_shared<ui::View>(ui::Rect { 160, 0, 160, 480 });
    right->setBackgroundColor(ui::Color::rgb(0, 0, 255));
    page->view()->addSubview(right);
    auto mark = std::make_shared<ui::View>(ui::Rect { 10, 10, 20, 20 });
    mark->setBackgroundColor(ui::Color::rgb(0, 255, 0));
    page->view()->addSubview(mark);

    auto back = std::make_shared<PageBackVCtrl>();
    back->updateWithViewController(*page);
    // The image is dereferenced below, so a failed capture must end the test here. Its 640 by 960
    // pixels are the 320 by 480 page at two pixels a point.
    ASSERT_TRUE(back->image());
    EXPECT_EQ(back->image()->pixelWidth(), 640);
    EXPECT_EQ(back->image()->pixelHeight(), 960);
    EXPECT_DOUBLE_EQ(back->imageView()->alpha(), 0.8);

    // A full channel becomes 0.8 * 255 + 0.2 * 128 = 229.6, so 230, and an empty one 25.6, so 26.
    // The mark spans x 10 to 30 and is mirrored to 290 to 310.
    auto shot = ui::Renderer::snapshot(*back->view());
    // 0.8 of the colour over 0.2 of grey (128).
    testsupport::expectProbes(*shot,
        {
            { "left shows the right half", 40, 240, { 26, 26, 230 } },
            { "right shows the left half", 280, 240, { 230, 26, 26 } },
            { "mark moves to the top right", 300, 20, { 26, 230, 26 } },
            { "mark leaves the top left", 20, 20, { 26, 26, 230 } },
        },
        2, 2);
}
