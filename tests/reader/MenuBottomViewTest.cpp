/*
 * Taps, drags and steps the clock on the reader's bottom bar in a test window, then reads the
 * outcome from the bar's controls, the recording delegate's call list and the event counter. The
 * delegate moves the shared chapter manager as it records, so slider, titles and buttons can be
 * compared with a real chapter position. Each test makes a bar and runs its slide to the end
 * before touching it. The book kind and chapters are set up first, because the slider position and
 * the enabled buttons follow from them.
 */
#include "reader/controls/MenuBottomView.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

namespace {

// Steps chapters as the reading screen does, and records every call.
struct BottomDelegate : MenuBottomViewDelegate {
    // Kept in call order and compared as a whole list, so a surplus, absent or swapped call fails
    // the test.
    std::vector<std::string> calls;
    // The chapter is moved before this returns, so the bar can read the new position straight
    // after the call; the slider checks after a tap depend on that.
    void gotoPreviousChapter() override
    {
        calls.push_back("previous");
        ChapterManager::shareChapterManager().preChapter();
    }
    void gotoNextChapter() override
    {
        calls.push_back("next");
        ChapterManager::shareChapterManager().nextChapter();
    }
    // Records without moving the chapter. std::to_string writes six decimals, so a release at the
    // far end reads "slider 1.000000".
    void sliderValueDidChanged(float value, ChapterMessageView&) override
    {
        calls.push_back("slider " + std::to_string(value));
    }
    void callDrawerView() override { calls.push_back("catalogue"); }
    void showOptionSettingViewController() override { calls.push_back("options"); }
    void callShoreMore() override { calls.push_back("more"); }
};

class MenuBottomViewTest : public ReaderBarsFixture {
protected:
    // Places the bar along the bottom edge of a 375 by 667 window. It is not shown yet; a test may
    // still set the reading location before calling show.
    std::shared_ptr<MenuBottomView> makeBar()
    {
        auto made = MenuBottomView::make({ 0, 667 - MenuBottomView::kHeight, 375, MenuBottomView::kHeight });
        made->setDelegate(delegate);
        window->addSubview(made);
        return made;
    }
    // Shows the bar as the reading screen does, and lets the slide finish.
    void show(MenuBottomView& bar)
    {
        // The resting frame is given again before each showing, because one test hides a bar and
        // then shows the same one a second time.
        bar.setFrame({ 0, 667 - MenuBottomView::kHeight, 375, MenuBottomView::kHeight });
        bar.showToolBar();
        advance(MenuBottomView::kDefaultDuration);
    }
    // Gives the point where the thumb's centre would lie for a value, whatever the slider holds
    // now, so it serves for both the start and the target of a drag. The conversion to a null view
    // yields the coordinates in which the host's touches are given.
    ui::Point thumbAt(MenuBottomView& bar, float value)
    {
        auto slider = bar.slider();
        return slider->convertPointTo(slider->thumbCenterFor(value), nullptr);
    }
    // Held by the fixture, so the recorded calls can still be read after a bar has been destroyed.
    std::shared_ptr<BottomDelegate> delegate = std::make_shared<BottomDelegate>();
};

// For a novel the slider stands at index / (count - 1), and a button is enabled when there is a
// chapter on its side. A local text takes its value from the reading location and keeps both
// buttons disabled wherever it stands.
TEST_F(MenuBottomViewTest, chapterButtonsFollowTheSliderRule)
{
    struct Case {
        const char* name;
        int chapterCount, index;
        bool localText;
        float txtLocation;
        float sliderValue;
        bool previous, next;
    };
    // With five chapters, index 4 gives 4 / 4 = 1 and index 2 gives 2 / 4 = 0.5. The novel rows
    // pass a location of 0, so "between" also shows that the location does not override the
    // chapter position.
    const Case cases[] = {
        { "first chapter", 5, 0, false, 0, 0, false, true },
        { "last chapter", 5, 4, false, 0, 1, true, false },
        { "between", 5, 2, false, 0, 0.5f, true, true },
        { "local text at its start", 0, 0, true, 0, 0, false, false },
        { "local text in the middle", 0, 0, true, 0.4f, 0.4f, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chapter manager is shared, so without this a case would start from the book kind and
        // chapters of the one before.
        resetChapters();
        if (c.localText)
            chapters().setBookType(ChapterManager::LocalText);
        else
            openNovel(c.chapterCount, c.index);
        auto bar = makeBar();
        bar->setTxtReadingLocation(c.txtLocation);
        show(*bar);
        EXPECT_FLOAT_EQ(bar->slider()->value(), c.sliderValue);
        EXPECT_EQ(bar->previousChapterButton()->isEnabled(), c.previous);
        EXPECT_EQ(bar->nextChapterButton()->isEnabled(), c.next);
        // Takes this case's bar out of the window so that bars do not pile up in it from case to
        // case.
        bar->removeFromSuperview();
    }
}

TEST_F(MenuBottomViewTest, chapterStepsMoveTheSliderAndTheBubbleTextsButNotItsVisibility)
{
    // Three chapters make each step worth half the slider: 0, 0.5, 1.
    openNovel(3, 0);
    auto bar = makeBar();
    show(*bar);
    bar->hideToolBar(nullptr);
    advance(0.3);
    // State 1 is a bar whose hiding has finished, 0 one whose showing has.
    EXPECT_EQ(bar->state(), 1u);
    EXPECT_TRUE(bar->chapterMessageView()->isHidden());
    show(*bar);
    EXPECT_EQ(bar->state(), 0u);

    EXPECT_TRUE(host.tap(*bar->nextChapterButton()));
    EXPECT_FLOAT_EQ(bar->slider()->value(), 0.5f);
    EXPECT_EQ(bar->chapterMessageView()->chapterTitleLable()->text(), "第2章");
    EXPECT_EQ(bar->chapterMessageView()->chapterPercentageLable()->text(), "50.0%");
    EXPECT_TRUE(bar->chapterMessageView()->isHidden());
    host.tap(*bar->nextChapterButton());
    // Two steps from index 0 reach index 2, the last of three, which switches the button off.
    EXPECT_FALSE(bar->nextChapterButton()->isEnabled());
    host.tap(*bar->nextChapterButton()); // disabled: nothing happens
    // Back to index 1, so the thumb rests at 0.5, where the drag below picks it up.
    host.tap(*bar->previousChapterButton());
    // Four taps but three entries: the one on the disabled button reached neither the delegate
    // nor, as the counts below show, the event counter.
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "next", "next", "previous" }));
    EXPECT_EQ(eventCount(MenuBottomView::kNextEvent), 2);
    EXPECT_EQ(eventCount(MenuBottomView::kPreviousEvent), 1);

    // Dragging shows the bubble with the title of the chapter under the thumb.
    host.dragWithoutLift(thumbAt(*bar, 0.5f), thumbAt(*bar, 1.0f));
    EXPECT_FALSE(bar->chapterMessageView()->isHidden());
    // Value 1.0 over three chapters points at index 2. The title comes from the thumb, as the
    // chapter manager is still at index 1 during the drag.
    EXPECT_EQ(bar->chapterMessageView()->chapterTitleLable()->text(), "第3章");
    EXPECT_EQ(bar->chapterMessageView()->chapterPercentageLable()->text(), "100.0%");
    EXPECT_TRUE(bar->nextChapterButton()->isEnabled()); // the rule waits for the release
    host.touchUp(thumbAt(*bar, 1.0f));
    EXPECT_EQ(delegate->calls.back(), "slider 1.000000");
    // The whole drag counts as one event, however many moves it had.
    EXPECT_EQ(eventCount(MenuBottomView::kScheduleEvent), 1);
    EXPECT_FALSE(bar->nextChapterButton()->isEnabled()); // the release re-ran the rule
}

TEST_F(MenuBottomViewTest, draggingALocalTextShowsThePercentageAsTheOnlyLine)
{
    chapters().setBookType(ChapterManager::LocalText);
    auto bar = makeBar();
    // Puts the thumb at 0.1 when the bar is shown, so the drag really begins on it.
    bar->setTxtReadingLocation(0.1f);
    show(*bar);
    host.dragWithoutLift(thumbAt(*bar, 0.1f), thumbAt(*bar, 0.375f));
    EXPECT_FLOAT_EQ(bar->slider()->value(), 0.375f);
    auto bubble = bar->chapterMessageView();
    EXPECT_FALSE(bubble->isHidden());
    // 0.375 is exact in binary, so the text needs no allowance for rounding. With no chapter title
    // to show, the percentage moves up to the title label and the bubble takes its short height.
    EXPECT_EQ(bubble->chapterTitleLable()->text(), "37.5%");
    EXPECT_EQ(bubble->chapterPercentageLable()->text(), "");
    EXPECT_EQ(bubble->frame().height(), ChapterMessageView::kShortHeight);
    host.touchUp(thumbAt(*bar, 0.375f));
    EXPECT_FALSE(bar->previousChapterButton()->isEnabled());
    EXPECT_FALSE(bar->nextChapterButton()->isEnabled());
}

// The caption names what a tap will do, not the present state: theme 0 offers to turn the light
// off, theme 1 to turn it on.
TEST_F(MenuBottomViewTest, dayNightButtonSwitchesCaptionImageAndCountsOnlyTheWayToNight)
{
    auto bar = makeBar();
    show(*bar);
    EXPECT_EQ(bar->lightModeLable()->text(), "关灯");
    EXPECT_EQ(bar->lightModeButton()->currentImage(), ui::Image::named("read_turn_off"));

    host.tap(*bar->lightModeButton());
    EXPECT_EQ(settings().readerSetting()->theme(), 1);
    EXPECT_EQ(bar->lightModeLable()->text(), "开灯");
    EXPECT_EQ(bar->lightModeButton()->currentImage(), ui::Image::named("read_turn_on"));
    EXPECT_EQ(eventCount(MenuBottomView::kNightEvent), 1);

    host.tap(*bar->lightModeButton());
    EXPECT_EQ(settings().readerSetting()->theme(), 0);
    EXPECT_EQ(bar->lightModeLable()->text(), "关灯");
    // Still one: the way back to day is not counted.
    EXPECT_EQ(eventCount(MenuBottomView::kNightEvent), 1);

    // A switch made elsewhere restyles the bar through the notification.
    settings().changeReadingTheme();
    EXPECT_EQ(bar->lightModeLable()->text(), "开灯");
}

TEST_F(MenuBottomViewTest, printedBookWithoutChaptersLeavesOnlyTheMenuRow)
{
    chapters().setBookType(ChapterManager::PrintedBook);
    chapters().setHasChapters(false);
    auto bar = makeBar();
    show(*bar);
    EXPECT_FALSE(bar->slider()->isEnabled());
    EXPECT_FALSE(bar->previousChapterButton()->isEnabled());
    EXPECT_FALSE(bar->nextChapterButton()->isEnabled());
    for (const char* caption : { "目录", "选项", "更多" }) {
        auto label = host.findByText(caption);
        // Stops here when a caption is not found, since the label is dereferenced next.
        ASSERT_TRUE(label) << caption;
        // Tapping the caption's column reaches its button above it.
        host.tap(host.centerOf(*label->superview()->subviews().front()));
    }
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "catalogue", "options", "more" }));
    EXPECT_EQ(eventCount(MenuBottomView::kSettingEvent), 1);
}

TEST_F(MenuBottomViewTest, delegateWithoutOperationsLeavesButtonsHarmless)
{
    openNovel(3, 1);
    auto bar = makeBar();
    // The base delegate can be created directly and its operations do nothing visible here, so a
    // tap must neither move the chapter nor fail.
    auto bare = std::make_shared<MenuBottomViewDelegate>();
    bar->setDelegate(bare);
    show(*bar);
    host.tap(*bar->nextChapterButton());
    host.tap(*bar->catalogButton());
    host.tap(*bar->moreButton());
    // The event is counted even though the delegate did nothing with the step.
    EXPECT_EQ(eventCount(MenuBottomView::kNextEvent), 1);
    EXPECT_FLOAT_EQ(bar->slider()->value(), 0.5f); // the chapter did not move
}

// The slider outlives the bar while the finger holds it; its actions used to
// call into the freed bar.
TEST_F(MenuBottomViewTest, releasingTheBarWhileAFingerIsOnItsSliderReadsNoFreedMemory)
{
    openNovel(10, 4);
    auto bar = makeBar();
    show(*bar);
    // Watches the bar's lifetime without prolonging it.
    std::weak_ptr<MenuBottomView> weak = bar;
    ui::Point start = thumbAt(*bar, bar->slider()->value());
    ASSERT_TRUE(host.touchDown(start));
    bar->removeFromSuperview();
    bar.reset();
    // The window's and the test's references are both gone; expiry shows that the touch in
    // progress does not keep the bar alive either.
    EXPECT_TRUE(weak.expired());
    host.touchMove({ start.x + 40, start.y });
    host.touchUp({ start.x + 40, start.y });
    // The delegate is still alive, so an empty list means that neither the move nor the release
    // was passed on to it.
    EXPECT_TRUE(delegate->calls.empty());
}

} // namespace
