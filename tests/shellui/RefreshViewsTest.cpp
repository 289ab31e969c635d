// The shell's spare views: pull-to-refresh header and footer driven through
// a real scroll view by the headless host's finger and the manual clock, the
// address keyboard bar over a text field, and the tab bar's red dot.
#include "platform/foundation/DateFormatter.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "shellui/RCKeyboardToolbar.h"
#include "shellui/RefreshHeaderAndFooterView.h"
#include "shellui/TabBarBadge.h"
#include "tests/platform/ui/UiTest.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using foundation::Date;

// The parse result is dereferenced unchecked, so the text must match the pattern exactly.
Date local(const char* text) { return *foundation::DateFormatter::parse(text, "yyyy-MM-dd HH:mm:ss"); }

// Forwards the scroll view's events to the refresh view, as an owner does,
// and counts the loads it is asked for.
class Owner : public ui::ScrollViewDelegate, public RefreshHeaderAndFooterDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView& scrollView) override
    {
        // The pointer is empty until a test hands over a refresh view, so scroll events before
        // that are ignored.
        if (refresh)
            refresh->RefreshScrollViewDidScroll(scrollView);
    }
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) override
    {
        if (refresh)
            refresh->RefreshScrollViewDidEndDragging(scrollView);
    }
    // The view is asked which end is loading while the callback runs, so it must have entered its
    // loading state before calling the delegate. Otherwise a footer load would be counted as a
    // header load.
    void RefreshHeaderAndFooterDidTriggerRefresh(RefreshHeaderAndFooterView& view) override
    {
        (view.isRefreshFooterLoading() ? footerLoads : headerLoads)++;
    }
    std::shared_ptr<RefreshHeaderAndFooterView> refresh;
    int headerLoads = 0;
    int footerLoads = 0;
};

class RefreshViewsTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = host.keyWindow();
    }
    void TearDown() override
    {
        // Lets go of the window before the base fixture goes down, so that this pointer does not
        // keep it alive.
        window.reset();
        UiTest::TearDown();
    }
    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
};

TEST_F(RefreshViewsTest, theLastUpdatedLineCountsDayNumbersNotCalendarDays)
{
    const Date now = local("2026-03-01 10:00:00");
    struct Case {
        const char* date;
        const char* shown;
    };
    // Two and five minutes ago both read as just now, while three hours ago gives today with the
    // time. Beyond that the line depends on the difference of the dates written as yyyyMMdd
    // numbers; a difference of zero or below shows today.
    for (const Case& c : {
             Case { "2026-03-01 09:58:00", "最后更新: 刚刚" },
             Case { "2026-03-01 09:55:00", "最后更新: 刚刚" },
             Case { "2026-03-01 07:00:00", "最后更新: 今天 07:00" },
             Case { "2026-02-28 23:59:00", "最后更新: 2026-02-28 23:59" }, // 20260301 - 20260228 = 73
             Case { "2026-03-01 11:00:00", "最后更新: 今天 11:00" }, // later the same day
             Case { "2026-03-02 08:00:00", "最后更新: 今天 08:00" }, // a later day
         }) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(RefreshHeaderView::lastUpdatedText(local(c.date), now), c.shown);
    }
    // Within one month the numbers behave like days: 20260320 less 20260319 is 1 for yesterday,
    // less 20260318 is 2 for the day before, and 3 falls through to the full date.
    const Date mid = local("2026-03-20 10:00:00");
    EXPECT_EQ(RefreshHeaderView::lastUpdatedText(local("2026-03-19 17:48:00"), mid), "最后更新: 昨天 17:48");
    EXPECT_EQ(RefreshHeaderView::lastUpdatedText(local("2026-03-18 17:48:00"), mid), "最后更新: 前天 17:48");
    EXPECT_EQ(
        RefreshHeaderView::lastUpdatedText(local("2026-03-17 17:48:00"), mid), "最后更新: 2026-03-17 17:48");
    EXPECT_EQ(RefreshHeaderView::lastUpdatedText(local("2026-01-31 12:00:00"), local("2026-02-01 09:00:00")),
        "最后更新: 2026-01-31 12:00")
        << "the 31st seen on the 1st: the numbers differ by 70";
}

TEST_F(RefreshViewsTest, pullingReleasingLoadingAndDoneMoveTheHeaderAndFooterThroughTheirStates)
{
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect { 0, 0, 375, 667 });
    // The content is taller than the view, so the end of the list lies at offset 1500 - 667 = 833
    // and the footer starts out of sight.
    scroll->setContentSize({ 375, 1500 });
    scroll->setAlwaysBounceVertical(true);
    window->addSubview(scroll);
    auto owner = std::make_shared<Owner>();
    owner->refresh = RefreshHeaderAndFooterView::make(scroll->bounds());
    // The owner stands on both sides: the scroll view sends it events, which it forwards to the
    // refresh view, and the refresh view calls it back when a load is due. With either delegate
    // missing no load would be counted.
    owner->refresh->setDelegate(owner);
    scroll->addSubview(owner->refresh);
    scroll->setDelegate(owner);
    window->layoutIfNeeded();
    auto header = owner->refresh->refreshHeaderView();
    auto footer = owner->refresh->refreshFooterView();
    EXPECT_EQ(header->state(), RefreshHeaderView::Normal);
    EXPECT_EQ(header->statusLabel()->text(), "下拉刷新");
    EXPECT_EQ(footer->state(), RefreshFooterView::Normal);
    EXPECT_EQ(footer->statusLabel()->text(), "上拉加载更多内容");

    // Pulled past 60 points, pushed back, pulled again and let go.
    host.dragWithoutLift({ 187, 150 }, { 187, 550 });
    // The offset is negative while the header is pulled into view. Past -60 the header is ready to
    // be released; between -60 and 0 it is back to normal.
    EXPECT_LT(scroll->contentOffset().y, -60);
    EXPECT_EQ(header->state(), RefreshHeaderView::ReleaseToRefresh);
    EXPECT_EQ(header->statusLabel()->text(), "松开手指刷新");
    // The finger stays down and moves back to 110 points below its start, so the header must
    // change its mind without a release.
    host.touchMove({ 187, 260 });
    host.advance(0.05);
    EXPECT_GT(scroll->contentOffset().y, -60);
    EXPECT_LT(scroll->contentOffset().y, 0);
    EXPECT_EQ(header->state(), RefreshHeaderView::Normal);
    host.touchMove({ 187, 550 });
    host.advance(0.05);
    EXPECT_EQ(header->state(), RefreshHeaderView::ReleaseToRefresh);
    // Only lifting the finger starts the load. The state, the spinner and the delegate call are
    // checked with no time passing in between.
    host.touchUp({ 187, 550 });
    EXPECT_EQ(header->state(), RefreshHeaderView::Loading);
    EXPECT_EQ(header->statusLabel()->text(), "努力加载中...");
    EXPECT_TRUE(header->activityView()->isAnimating());
    EXPECT_TRUE(header->arrowView()->isHidden());
    EXPECT_EQ(owner->headerLoads, 1);
    EXPECT_FALSE(owner->refresh->isRefreshFooterLoading());
    // The extra inset holds the list down so that the header stays visible while it loads.
    EXPECT_EQ(scroll->contentInset().top, RefreshHeaderAndFooterView::kHeaderLoadingInset);
    host.advance(1);

    // While loading, another pull changes nothing and loads nothing more.
    host.drag({ 187, 150 }, { 187, 550 });
    host.advance(1);
    EXPECT_EQ(header->state(), RefreshHeaderView::Loading);
    EXPECT_EQ(owner->headerLoads, 1);

    // The view does not know when the data has arrived, so the owner has to report it. The time
    // after it lets the inset return to zero.
    owner->refresh->RefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    host.advance(1);
    EXPECT_EQ(header->state(), RefreshHeaderView::Normal);
    EXPECT_FALSE(header->activityView()->isAnimating());
    EXPECT_EQ(header->lastUpdatedLabel()->text(), "最后更新: 刚刚");
    EXPECT_EQ(scroll->contentInset(), ui::EdgeInsets {});

    // The footer: pulled up past the end, let go, loading, done.
    scroll->setContentOffset({ 0, 1500 - 667 });
    // The finger moves up from the very end of the content, which pulls the list beyond it and
    // brings the footer in.
    host.dragWithoutLift({ 187, 550 }, { 187, 150 });
    EXPECT_EQ(footer->state(), RefreshFooterView::ReleaseToLoad);
    EXPECT_EQ(footer->statusLabel()->text(), "松开手指加载更多内容");
    // The footer is placed from the content height plus a fixed offset, not from the height of the
    // scroll view.
    EXPECT_EQ(footer->frame().y(), 1500 + RefreshHeaderAndFooterView::kNewSystemFooterOffset);
    host.touchUp({ 187, 150 });
    EXPECT_EQ(footer->state(), RefreshFooterView::Loading);
    EXPECT_EQ(footer->statusLabel()->text(), "正在努力加载中...");
    EXPECT_TRUE(owner->refresh->isRefreshFooterLoading());
    EXPECT_EQ(owner->footerLoads, 1);
    EXPECT_EQ(scroll->contentInset().bottom, RefreshHeaderAndFooterView::kFooterLoadingInset);
    host.advance(1);
    // The list has grown before the end of the load is reported, and the footer must then sit
    // below the new height of 2000 instead of the old 1500.
    scroll->setContentSize({ 375, 2000 });
    owner->refresh->RefreshScrollViewDataSourceDidFinishedLoading(*scroll);
    host.advance(1);
    EXPECT_EQ(footer->state(), RefreshFooterView::Normal);
    EXPECT_EQ(footer->frame().y(), 2000 + RefreshHeaderAndFooterView::kNewSystemFooterOffset);

    // At the end of the list the footer says so and never loads.
    owner->refresh->setReachedTheEnd(true);
    EXPECT_EQ(footer->state(), RefreshFooterView::ReachedTheEnd);
    EXPECT_EQ(footer->statusLabel()->text(), "没有了哦");
    // The spinner stays unhidden at the end of the list but does not turn.
    EXPECT_FALSE(footer->activityView()->isHidden());
    EXPECT_FALSE(footer->activityView()->isAnimating());
    // The new end of the content is at 2000 - 667 = 1333. The same drag that started a load before
    // must now leave the count at 1.
    scroll->setContentOffset({ 0, 2000 - 667 });
    host.drag({ 187, 550 }, { 187, 150 });
    host.advance(1);
    EXPECT_EQ(footer->state(), RefreshFooterView::ReachedTheEnd);
    EXPECT_EQ(owner->footerLoads, 1);
    // Taking the end mark back returns the footer to its normal state.
    owner->refresh->setReachedTheEnd(false);
    EXPECT_EQ(footer->state(), RefreshFooterView::Normal);
}

TEST_F(RefreshViewsTest, theArrowTurnsOnlyOnAChangeOfState)
{
    // A header 667 high at y = -667 has its lower edge at 0, just above the content.
    auto header = RefreshHeaderView::make({ 0, -667, 375, 667 });
    window->addSubview(header);
    EXPECT_NEAR(header->arrowAngle(), 0, 1e-6);
    header->setState(RefreshHeaderView::ReleaseToRefresh);
    host.advance(RefreshHeaderView::kTurnSeconds / 2);
    // The limits keep clear of both ends of the turn, so the test proves that it is under way
    // without fixing its exact speed curve.
    const double halfway = header->arrowAngle();
    EXPECT_GT(halfway, 0.3);
    EXPECT_LT(halfway, M_PI - 0.3);
    // The same state again: the turn goes on, it does not start over.
    header->setState(RefreshHeaderView::ReleaseToRefresh);
    // Three quarters of the turn have now passed. Had the second call started it over, the arrow
    // would be only a quarter through and behind the angle noted at halfway.
    host.advance(RefreshHeaderView::kTurnSeconds / 4);
    EXPECT_GT(header->arrowAngle(), halfway);
    host.advance(1);
    // The absolute value accepts a half turn in either direction.
    EXPECT_NEAR(std::abs(header->arrowAngle()), M_PI, 1e-6);
    // Back to normal at once, without a turn.
    header->setState(RefreshHeaderView::Normal);
    EXPECT_NEAR(header->arrowAngle(), 0, 1e-6);
    // A value not listed is kept and shows nothing new.
    header->setState(7);
    EXPECT_EQ(header->state(), 7);
    EXPECT_EQ(header->statusLabel()->text(), "下拉刷新");
}

// Records what the bar reports to the field's delegate.
class FieldDelegate : public ui::TextFieldDelegate {
public:
    bool shouldChangeCharacters(ui::TextField&, ui::TextRange range, const std::string& replacement) override
    {
        reported.push_back({ range, replacement });
        return false; // not used: the text has changed already
    }
    // Pairs of the reported range and the text put there, in the order they arrived.
    std::vector<std::pair<ui::TextRange, std::string>> reported;
};

TEST_F(RefreshViewsTest, theKeyboardBarTypesAddressPiecesAtTheCursorAndShowsWhileEditing)
{
    auto field = ui::TextField::make({ 20, 100, 335, 40 });
    window->addSubview(field);
    auto delegate = std::make_shared<FieldDelegate>();
    field->setDelegate(delegate);
    auto bar = RCKeyboardToolbar::addToTextField(field);
    EXPECT_EQ(bar->textView(), field);
    EXPECT_FALSE(bar->superview()) << "shown only while the field edits";
    // The tap makes the field start editing, which is what brings the bar into the window; the
    // layout pass after it settles the frames compared below.
    ASSERT_TRUE(host.tap(*field));
    ASSERT_TRUE(field->isEditing());
    window->layoutIfNeeded();
    EXPECT_EQ(
        bar->frame(), (ui::Rect { 0, 667 - RCKeyboardToolbar::kHeight, 375, RCKeyboardToolbar::kHeight }));
    auto key
        = [&](int index) { return bar->toolbarView()->viewWithTag(RCKeyboardToolbar::kFirstKeyTag + index); };
    ASSERT_TRUE(key(4));
    // Five keys share the width of 375, 75 each, so the last starts at 4 * 75 = 300. Separator 3
    // stands at the same x, between keys 3 and 4.
    EXPECT_EQ(key(4)->frame(), (ui::Rect { 300, 0, 75, 36 }));
    EXPECT_EQ(bar->toolbarView()->viewWithTag(RCKeyboardToolbar::kFirstSeparatorTag + 3)->frame(),
        (ui::Rect { 300, 4, 0.5, 28 }));

    ASSERT_TRUE(host.tap(*key(3)));
    EXPECT_EQ(field->text(), ".com");
    ASSERT_EQ(delegate->reported.size(), 1u);
    // The field was empty, so a range of { 0, 4 } cannot describe the text before the key. It
    // covers the four characters just typed, since the report comes after the change.
    EXPECT_EQ(delegate->reported[0].first, (ui::TextRange { 0, 4 }));
    EXPECT_EQ(delegate->reported[0].second, ".com");

    // A selection is a start and a length. In the third row { 2, 2 } marks "cd", which the slash
    // replaces, leaving the caret at 2 + 1 = 3. In the last row the start of 4 lies past the
    // stripped text "ab", and the dot lands at its end.
    struct Case {
        const char* before;
        ui::TextRange selection;
        int key;
        const char* after;
        std::size_t caret;
    };
    for (const Case& c : {
             Case { "example", { 0, 0 }, 0, "www.example", 4 },
             Case { "www.example", { 11, 0 }, 4, "www.example.cn", 14 },
             Case { "abcdef", { 2, 2 }, 2, "ab/ef", 3 }, // the selection is replaced
             Case { "a\u2006b", { 4, 0 }, 1, "ab.", 3 }, // six-per-em spaces go
         }) {
        SCOPED_TRACE(c.after);
        // The text is set before the selection because the offsets refer to the new text.
        field->setText(c.before);
        field->setSelectedRange(c.selection);
        ASSERT_TRUE(host.tap(*key(c.key)));
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->selectedRange(), (ui::TextRange { c.caret, 0 }));
    }

    // Ending the edit takes the bar out of its parent again, though the test still holds it.
    field->resignFirstResponder();
    EXPECT_FALSE(bar->superview());
    // The helper accepts any view by type but works only with a text field, and refuses a plain
    // view by throwing.
    EXPECT_THROW(RCKeyboardToolbar::addToTextField(std::make_shared<ui::View>()), std::invalid_argument);
}

TEST_F(RefreshViewsTest, aTabDotSitsOverItsTabOnceAndGoesAway)
{
    auto bar = std::make_shared<ui::TabBar>();
    bar->setFrame({ 0, 0, 320, 49 });
    // The repeated call for index 1 must not add a second dot, and the dot on index 3 must not
    // disturb it.
    TabBarBadge::showBadgeOnItemIndex(*bar, 1);
    TabBarBadge::showBadgeOnItemIndex(*bar, 1);
    TabBarBadge::showBadgeOnItemIndex(*bar, 3);
    // Counts by tag, as viewWithTag would return one match and hide a duplicate.
    int dots = 0;
    for (const auto& view : bar->subviews())
        dots += view->tag() == 1 + TabBarBadge::kTagBase;
    EXPECT_EQ(dots, 1);
    auto dot = bar->viewWithTag(1 + TabBarBadge::kTagBase);
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->frame(), (ui::Rect { 103, 5, 10, 10 }));
    // A radius of 5 is half of the 10 point side, which makes the square a circle.
    EXPECT_EQ(dot->cornerRadius(), 5);
    // Hiding removes the dot from the bar instead of merely making it invisible, and leaves the
    // one on index 3 in place.
    TabBarBadge::hideBadgeOnItemIndex(*bar, 1);
    EXPECT_FALSE(bar->viewWithTag(1 + TabBarBadge::kTagBase));
    EXPECT_TRUE(bar->viewWithTag(3 + TabBarBadge::kTagBase));
}

} // namespace
