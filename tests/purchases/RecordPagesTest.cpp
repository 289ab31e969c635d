// The buy and recharge record pages and their pickers, against the stand-in.
#include "purchases/RecordPages.h"
#include "platform/ui/SegmentedControl.h"
#include "purchases/DatePickerAlert.h"
#include "purchases/FRActionSheet.h"
#include "purchases/RecordDates.h"
#include "tests/purchases/PagesFixture.h"

#include <fstream>

namespace {

// Each test sets the day, pushes a record page, waits for its first load and then works the wheel,
// the web page, the tabs or the navigation stack as a user would. What the page did is read from
// the requests the service received and from the title of the right bar item. Requests are counted
// from the start of the test, so every wait names the total so far: 1 for the first load, 2 after
// a choice. Clicking a record works because the state file gives the user one bought chapter. The
// picker rows are also tested without a page.
class RecordPagesTest : public PagesFixture {
protected:
    // The user bought a chapter in December 2025, so that month has a record to open.
    std::filesystem::path serviceStateFile() override
    {
        // The stream is a temporary, so it is flushed and closed at the end of its statement,
        // before the path is handed back for reading.
        const auto file = home() / "service-state.json";
        std::ofstream(file) << foundation::Value {
            { "users",
                { { std::to_string(kPassId),
                    { { "currency", 100 }, { "vip", 0 },
                        { "bought",
                            foundation::Value::array({ { { "id", "r1" }, { "time", "2025-12-03 09:00" },
                                { "book", "盐田与远帆" }, { "chapter", "第四章 夜航" }, { "coins", 18 },
                                { "kind", "novel" } } }) } } } } }
        }.dump();
        return file;
    }
    // The right item's title, or "" without one.
    static std::string rightTitle(ui::ViewController& page)
    {
        // Returns at the first item whose custom view is a button. Casting a null view gives null,
        // so an item without a custom view is passed over like one with another kind of view.
        for (const auto& item : page.navigationItem().rightBarButtonItems()) {
            if (auto* button = dynamic_cast<ui::Button*>(item->customView().get()))
                return button->currentTitle();
        }
        return "";
    }
    bool loaded(const std::shared_ptr<RecordWebPage>& page)
    {
        // The view is fetched again on each poll, since the page may not have one yet. Progress is
        // checked as well because a view that has not begun its load is not loading either.
        return waitFor([&] {
            auto view = page->bookWebView();
            return view && !view->isLoading() && view->estimatedProgress() >= 1;
        });
    }
    // Taps the row above the selected one, lets the wheel rest, and taps a toolbar button.
    void chooseRowAbove(DatePickerAlert& alert, const char* button)
    {
        auto picker = alert.pickerView();
        // The row's rectangle is in the wheel's own coordinates, so its centre is converted before
        // the host taps it. With row 11 selected, the tap lands in the middle of the band that
        // starts at 10 row heights. The selected row must be at least 1, or there is nothing above
        // it to tap.
        int row = picker->selectedRow();
        ui::Rect rowRect { 0, (row - 1) * ui::PickerView::kRowHeight, picker->bounds().width(),
            ui::PickerView::kRowHeight };
        ui::Point center = picker->wheel()->convertPointTo({ rowRect.midX(), rowRect.midY() }, nullptr);
        ASSERT_TRUE(host.tap(center));
        // The button acts on the row the wheel has come to, so the wheel must stop before the
        // button is tapped. The second pause gives the sheet time to close.
        settle(0.6);
        ASSERT_TRUE(host.tapText(button));
        settle(0.6);
    }
};

TEST(RecordPickerRows, monthsRollTwelveEndingWithTheCurrentAndYearsRunFrom2014)
{
    // Twelve rows ending in March 2015 start in April 2014, so the year in the text changes on the
    // way. Only a list ending in December stays within one year.
    struct MonthCase {
        int year, month;
        const char* first;
        const char* last;
    } months[] = {
        { 2026, 1, "2025年2月", "2026年1月" },
        { 2015, 3, "2014年4月", "2015年3月" },
        { 2020, 12, "2020年1月", "2020年12月" },
    };
    for (const auto& c : months) {
        auto rows = DatePickerAlert::monthRows(c.year, c.month);
        ASSERT_EQ(rows.texts.size(), 12u);
        ASSERT_EQ(rows.months.size(), 12u);
        EXPECT_EQ(rows.texts.front(), c.first) << c.year << "-" << c.month;
        EXPECT_EQ(rows.texts.back(), c.last) << c.year << "-" << c.month;
        // The month names run with the texts, the current month last.
        EXPECT_EQ(rows.months.back(), RecordDates::nameOfMonths()[static_cast<std::size_t>(c.month - 1)]);
        // Both lists share one index: a text and the month name at the same place must belong
        // together, or the wheel would show one month and report another.
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_NE(rows.texts[i].find(rows.months[i]), std::string::npos) << rows.texts[i];
    }
    // A year before 2014 gives an empty list, not a reversed range, and 2014 itself gives one row.
    struct YearCase {
        int now;
        std::vector<std::string> years;
    } years[] = {
        { 2013, {} },
        { 2014, { "2014" } },
        { 2017, { "2014", "2015", "2016", "2017" } },
    };
    for (const auto& c : years)
        EXPECT_EQ(MineRechargeRecordVCtrl::yearArray(c.now), c.years) << c.now;
    // The month is padded to two digits, so March becomes 03 and the key keeps six characters.
    EXPECT_EQ(DUVOBuyRecordVCtrl::monthKey("2015", 3), "201503");
    EXPECT_EQ(DUVOBuyRecordVCtrl::monthKey("2015", 11), "201511");
}

// The panel reads the date from the run loop's clock.
TEST_F(RecordPagesTest, pickerFollowsTheClockAndReportsThePreviousYearsMonth)
{
    // The day is set before the panel is made, because the rows are expected to end with the
    // clock's month.
    setToday("2015-03-15");
    auto alert = DatePickerAlert::make({ 0, 0, 375, DatePickerAlert::kHeight });
    EXPECT_EQ(alert->dataArray().front(), "2014年4月");
    EXPECT_EQ(alert->dataArray().back(), "2015年3月");
    std::vector<std::tuple<std::string, std::string, int, bool>> reports;
    alert->finishHandler = [&](const std::string& year, const std::string& name, int month, bool cancelled) {
        reports.emplace_back(year, name, month, cancelled);
    };
    // Row 0 is April 2014 while the clock says 2015, so the first report shows that the year is
    // taken from the chosen row and not from today.
    alert->pickerView()->didSelectRow(0);
    alert->done();
    // Cancelling reports as well, with the row last chosen and the flag set to true. A handler has
    // to look at that flag before it uses the year and month.
    alert->pickerView()->didSelectRow(11);
    alert->cancel();
    // A month not among the rows is stored, the wheel stays.
    alert->pickerView()->selectRow(5, false);
    alert->selectYear("2013", "13月");
    EXPECT_EQ(alert->pickerView()->selectedRow(), 5);
    EXPECT_EQ(alert->selectedYear(), "2013");
    // Two reports, one from done and one from cancel: moving the wheel and calling selectYear in
    // code report nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_tuple(std::string("2014"), std::string("4月"), 4, false));
    EXPECT_EQ(reports[1], std::make_tuple(std::string("2015"), std::string("3月"), 3, true));

    setToday("2030-06-01");
    auto years = DatePickerAlert::make({ 0, 0, 375, DatePickerAlert::kHeight });
    // The years replace the month rows. From 2014 to 2030 there are 17 of them, so the last row
    // has index 16.
    years->initYearArray(MineRechargeRecordVCtrl::yearArray(2030));
    EXPECT_EQ(years->dataArray().size(), 17u);
    EXPECT_EQ(years->pickerView()->selectedRow(), 16) << "the current year is chosen";
}

TEST_F(RecordPagesTest, monthChoiceLoadsThatMonthAndBackFromADetailLoadsTheMonthAgain)
{
    // In January the row above the current month belongs to the year before, so one tap checks
    // that both year and month change.
    setToday("2026-01-15");
    auto page = push(std::make_shared<DUVOBuyRecordVCtrl>());
    ASSERT_TRUE(loaded(page));
    ASSERT_TRUE(waitForRequests("user", "record", 1));
    EXPECT_EQ(requestsOf("user", "record").front().queryValue("m"), "") << "the first load names no month";
    EXPECT_EQ(requestsOf("user", "record").front().param["passid"], kPassId);
    EXPECT_EQ(rightTitle(*page), "2026年1月");
    EXPECT_EQ(page->recordMonth(), "01");

    // The month before, of the year before, from the wheel.
    page->refreshPageByChooseYearAndMonth();
    settle();
    ASSERT_TRUE(page->actionSheet()->isShown());
    chooseRowAbove(*page->alert(), DatePickerAlert::kDoneTitle);
    EXPECT_FALSE(page->actionSheet()->isShown()) << "the sheet closes after the choice";
    ASSERT_TRUE(waitForRequests("user", "record", 2));
    EXPECT_EQ(requestsOf("user", "record").back().queryValue("m"), "202512");
    EXPECT_EQ(page->recordYear(), "2025");
    EXPECT_EQ(page->recordMonth(), "12");
    EXPECT_EQ(rightTitle(*page), "2025年12月");
    EXPECT_EQ(textOf(page->bookWebView(), "month", "2025年12月"), "2025年12月");
    shoot("buy-records-day.png", page->bookWebView());

    // A record's detail: no month item; back loads the chosen month's list.
    ASSERT_TRUE(loaded(page));
    // The click runs in the page's own document, which is why the list must have finished loading
    // first: the row has to exist.
    page->bookWebView()->evaluateJavaScript("document.querySelector('.record-row').click()");
    ASSERT_TRUE(waitForRequests("user", "recordInfo", 1));
    // The service may see the request before the page has noted the detail's address, so that is
    // waited for separately.
    ASSERT_TRUE(waitFor([&] { return !page->detailUrlStr().empty(); }));
    EXPECT_EQ(rightTitle(*page), "");
    ASSERT_TRUE(loaded(page));
    // With a detail open, back returns to the list inside the same page, which costs a third
    // record request with the chosen month still in it.
    page->back();
    ASSERT_TRUE(waitForRequests("user", "record", 3));
    EXPECT_EQ(requestsOf("user", "record").back().queryValue("m"), "202512");
    ASSERT_TRUE(waitFor([&] { return page->detailUrlStr().empty(); }));
    EXPECT_EQ(navigation->topViewController(), page) << "back from a detail stays on the page";

    // Cancelling changes nothing.
    page->refreshPageByChooseYearAndMonth();
    settle();
    // The wheel is moved before Cancel is tapped, so the unchanged title shows that the new row
    // was dropped, not that there was nothing to choose.
    chooseRowAbove(*page->alert(), DatePickerAlert::kCancelTitle);
    EXPECT_FALSE(page->actionSheet()->isShown());
    EXPECT_EQ(rightTitle(*page), "2025年12月");
    // The pause gives a stray request time to arrive; without it the count could be read too early
    // to notice one.
    settle();
    EXPECT_EQ(requestsOf("user", "record").size(), 3u);

    // The printed books' tab has no month item.
    page->segmentedControl()->setSelectedSegmentIndex(1);
    // The line above only sets the control's index; the page is told of the choice by this direct
    // call.
    page->selectedSegment(1);
    ASSERT_TRUE(waitForRequests("user", "tsrecord", 1));
    ASSERT_TRUE(waitFor([&] { return rightTitle(*page).empty(); }));
}

// A page pushed over a record page and popped used to find the record page
// without its web view: it was let go whenever the page disappeared.
TEST_F(RecordPagesTest, recordPageCoveredAndUncoveredKeepsItsWebViewUntilItLeavesTheStack)
{
    auto page = push(std::make_shared<DUVOBuyRecordVCtrl>());
    ASSERT_TRUE(loaded(page));
    auto webView = page->bookWebView();
    navigation->pushViewController(std::make_shared<DUVOBaseVCtrl>(), false);
    settle();
    navigation->popViewController(false);
    settle();
    EXPECT_FALSE(page->webViewReleased());
    // It must be the same view as before the push, not a new one built on return.
    ASSERT_EQ(page->bookWebView(), webView);
    EXPECT_TRUE(webView->superview()) << "still on the page";
    EXPECT_TRUE(page->bridge());
    page->selectedSegment(1);
    ASSERT_TRUE(waitForRequests("user", "tsrecord", 1)) << "the page still loads";

    // The test still holds the page, so the release seen below comes from leaving the stack and
    // not from the page's destruction.
    navigation->popViewController(false);
    settle();
    EXPECT_TRUE(page->webViewReleased());
    EXPECT_FALSE(page->bookWebView());
}

TEST_F(RecordPagesTest, yearChoiceLoadsThatYearAndADimmedTapClosesWithoutAReport)
{
    setToday("2026-08-20");
    auto page = push(std::make_shared<MineRechargeRecordVCtrl>());
    ASSERT_TRUE(loaded(page));
    ASSERT_TRUE(waitForRequests("user", "payment", 1));
    EXPECT_EQ(rightTitle(*page), "2026年");

    page->refreshPageByChooseYearAndMonth();
    settle();
    EXPECT_EQ(page->alert()->dataArray().front(), "2014");
    EXPECT_EQ(page->alert()->dataArray().back(), "2026");
    // The wheel opens on 2026, the last row, so the row above it is 2025.
    chooseRowAbove(*page->alert(), DatePickerAlert::kDoneTitle);
    ASSERT_TRUE(waitForRequests("user", "payment", 2));
    EXPECT_EQ(requestsOf("user", "payment").back().queryValue("y"), "2025");
    EXPECT_EQ(rightTitle(*page), "2025年");
    EXPECT_EQ(textOf(page->bookWebView(), "month", "2025年"), "2025年");
    shoot("recharge-records-day.png", page->bookWebView());

    // A tap on the dimmed area closes the sheet; nothing is reported or loaded.
    page->refreshPageByChooseYearAndMonth();
    settle();
    ASSERT_TRUE(page->actionSheet()->isShown());
    shoot("recharge-records-picker.png");
    // The sheet stands at the bottom of the 375 by 667 screen, so a point 100 from the top falls
    // on the dimmed area above it.
    ASSERT_TRUE(host.tap(ui::Point { 187, 100 }));
    settle();
    EXPECT_FALSE(page->actionSheet()->isShown());
    EXPECT_EQ(rightTitle(*page), "2025年");
    settle();
    EXPECT_EQ(requestsOf("user", "payment").size(), 2u);
}

TEST_F(RecordPagesTest, actionRowsRunTheirHandlerBeforeTheSheetCloses)
{
    int ran = 0;
    // A row may come without a handler. The sheet's height follows from the number of rows, four
    // here.
    auto sheet = FRActionSheet::initWithFRActionButton({ { "确认", 0, [&] { ++ran; } },
        { "取消", 1, nullptr }, { "说明", 3, nullptr }, { "无", 7, nullptr } });
    EXPECT_EQ(sheet->frame().height(), 4 * FRActionSheet::kActionHeight);
    sheet->show();
    settle();
    EXPECT_EQ(sheet->frame().maxY(), 667);
    ASSERT_TRUE(host.tapText("确认"));
    settle();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(sheet->isShown());
    // The sheet is shown in a window of its own. Were that window left behind after closing, two
    // would be counted here.
    EXPECT_EQ(ui::Application::shared().windows().size(), 1u) << "its window is gone";
}

} // namespace
