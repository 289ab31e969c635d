/*
 * Checks the reader's top bar: where its controls sit, how it slides in and out as the test clock
 * advances, and what its buttons report to a recording delegate and the event counter. A fresh bar
 * is placed in the window before each test and is never shown there unless the test asks, yet its
 * controls can already be tapped because its frame is in place.
 */
#include "reader/controls/MenuTopView.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

namespace {

struct TopDelegate : MenuTopViewDelegate {
    std::vector<std::string> calls;
    void goBack() override { calls.push_back("goBack"); }
    void offLineDownload() override { calls.push_back("offLineDownload"); }
    void share() override { calls.push_back("share"); }
};

class MenuTopViewTest : public ReaderBarsFixture {
protected:
    // The base set-up has to come first, as the bar is added to the window it prepares.
    void SetUp() override
    {
        ReaderBarsFixture::SetUp();
        bar = MenuTopView::make({ 0, 0, 375, MenuTopView::kHeight });
        delegate = std::make_shared<TopDelegate>();
        bar->setDelegate(delegate);
        window->addSubview(bar);
    }
    std::shared_ptr<MenuTopView> bar;
    std::shared_ptr<TopDelegate> delegate;
};

// The four frames share the centre y = 40: 20 + 40/2, 30 + 20/2, 28 + 24/2 and 27.5 + 25/2. On the
// right, share ends 6 points before the 375 edge and the download button 6 points before share
// (269 + 70 = 339).
TEST_F(MenuTopViewTest, controlsSitOnTheRowCentreLine)
{
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->backContrl()->frame(), (ui::Rect { 10, 20, 35, 40 }));
    EXPECT_EQ(bar->backImageView()->frame(), (ui::Rect { 10, 30, 25, 20 }));
    EXPECT_EQ(bar->readShare()->frame(), (ui::Rect { 345, 28, 24, 24 }));
    EXPECT_EQ(bar->offLineDownButton()->frame(), (ui::Rect { 269, 27.5, 70, 25 }));
    EXPECT_EQ(bar->backgroundColor(), ui::Color::rgb(38, 38, 38));
    EXPECT_EQ(bar->offLineDownButton()->borderColor(), ui::Color::rgb(92, 92, 92));
    EXPECT_EQ(bar->state(), 1u); // hidden from the start, though made in place
}

TEST_F(MenuTopViewTest, slidesInFromAboveAndStateChangesOnlyWhenASlideEnds)
{
    int finished = 0;
    bar->showToolBar(0.3f, [&] { ++finished; });
    // The presentation frame is what is on screen at this instant, while the frame already holds
    // the place where the slide will end.
    EXPECT_EQ(bar->presentationFrame().y(), -64);
    EXPECT_EQ(bar->frame().y(), 0);
    advance(0.15);
    EXPECT_NEAR(bar->presentationFrame().y(), -32, 1e-4); // the duration is a float
    // 0.15 + 0.149 = 0.299 seconds, just short of the end: neither the state nor the completion
    // may have changed yet.
    advance(0.149);
    EXPECT_EQ(bar->state(), 1u);
    EXPECT_EQ(finished, 0);
    advance(0.001);
    EXPECT_EQ(bar->state(), 0u);
    EXPECT_EQ(finished, 1);

    bar->hideToolBar(0.3f, nullptr);
    advance(0.299);
    EXPECT_EQ(bar->state(), 0u);
    advance(0.001);
    EXPECT_EQ(bar->state(), 1u);
    EXPECT_EQ(bar->frame().y(), -64);

    // Shown again without a new frame, the bar comes back to where it was: above the screen.
    bar->showToolBar();
    advance(0.3);
    EXPECT_EQ(bar->frame().y(), -64);
    // State 0 tells that a showing has finished, not that the bar is visible; the caller has to
    // set a frame on the screen first.
    EXPECT_EQ(bar->state(), 0u);
}

TEST_F(MenuTopViewTest, controlsCallTheDelegateAndCountTheDownloadEvent)
{
    host.tap(*bar->backContrl());
    host.tap(*bar->readShare());
    host.tap(*bar->offLineDownButton());
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "goBack", "share", "offLineDownload" }));
    EXPECT_EQ(eventCount(MenuTopView::kBatchDownloadEvent), 1);
}

TEST_F(MenuTopViewTest, offlineBorderFollowsTouchDownAndDragExit)
{
    auto button = bar->offLineDownButton();
    ui::Point centre = host.centerOf(*button);
    // The finger stays down, so the pressed colours can be read before any release.
    host.touchDown(centre);
    EXPECT_EQ(button->borderColor(), ui::Color::rgb(49, 49, 49));
    EXPECT_EQ(button->titleLabel()->textColor(), ui::Color::rgb(49, 49, 49));
    host.touchMove({ centre.x, centre.y + 300 }); // far outside: drag exit
    EXPECT_EQ(button->borderColor(), ui::Color::rgb(92, 92, 92));
    host.touchUp({ centre.x, centre.y + 300 });
    // A release outside the button cancels the tap: no delegate call and no event.
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(eventCount(MenuTopView::kBatchDownloadEvent), 0);
}

TEST_F(MenuTopViewTest, localTextFileHidesTheOfflineButtonOnly)
{
    chapters().setBookType(ChapterManager::LocalText);
    // Made after the book kind changed, unlike the fixture's bar, which keeps its button below.
    // The kind is therefore looked at when a bar is made, and an existing one does not follow a
    // later change.
    auto txtBar = MenuTopView::make({ 0, 0, 375, 64 });
    EXPECT_TRUE(txtBar->offLineDownButton()->isHidden());
    EXPECT_FALSE(txtBar->readShare()->isHidden());
    EXPECT_FALSE(txtBar->backContrl()->isHidden());
    EXPECT_FALSE(bar->offLineDownButton()->isHidden());
}

} // namespace
