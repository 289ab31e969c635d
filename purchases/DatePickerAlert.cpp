/*
 * Builds a date wheel with its toolbar and keeps the selection as a year text, a month name and a
 * month number. A turn of the wheel goes to didSelectRow, which updates those fields, and either
 * toolbar button goes through report, which hands them to the handlers. The handlers also act as
 * the mode switch: selectYear and didSelectRow store nothing until one of them is set. Row texts
 * and month names run in parallel in year-month mode, and the month list is empty in year mode.
 */
#include "purchases/DatePickerAlert.h"

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "purchases/RecordDates.h"
#include "shellui/WeakCall.h"

#include <algorithm>

namespace {

std::string pickerRowText(int year, const std::string& monthName)
{
    return std::to_string(year) + "年" + monthName;
}

// Gives 0 for text that is empty, longer than six characters or not all digits. The length limit
// keeps std::stoi inside the range of int, so it cannot throw here.
int pickerYearNumber(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(text);
}

} // namespace

// Sorts each name into one of two lists by its index, then joins this year's list behind last
// year's. For 2024 and month 3, indexes 0 to 2 get 2024 and the rest get 2023. For month 12 the
// first list stays empty and all rows carry the given year.
DatePickerAlert::MonthRows DatePickerAlert::monthRows(int year, int month)
{
    MonthRows before; // months after the current one: last year's
    MonthRows upTo; // this year's, up to the current month
    const auto& names = RecordDates::nameOfMonths();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        auto& list = i < month ? upTo : before;
        list.texts.push_back(pickerRowText(i < month ? year : year - 1, names[static_cast<std::size_t>(i)]));
        list.months.push_back(names[static_cast<std::size_t>(i)]);
    }
    before.texts.insert(before.texts.end(), upTo.texts.begin(), upTo.texts.end());
    before.months.insert(before.months.end(), upTo.months.begin(), upTo.months.end());
    return before;
}

DatePickerAlert::DatePickerAlert(const ui::Rect& frame)
    : ui::View(frame)
{
}

// build needs shared_from_this, which works only once a shared_ptr owns the object, so it cannot
// run in the constructor. The defaults come last because they fill the wheel that build creates.
std::shared_ptr<DatePickerAlert> DatePickerAlert::make(const ui::Rect& frame)
{
    auto alert = std::make_shared<DatePickerAlert>(frame);
    alert->build();
    alert->loadDefaultsParameters();
    return alert;
}

void DatePickerAlert::build()
{
    setBackgroundColor(ui::Color::white(1));
    // The panel owns its buttons and wheel, so a strong reference in their callbacks would form a
    // cycle and keep the panel alive.
    std::weak_ptr<DatePickerAlert> weak = std::static_pointer_cast<DatePickerAlert>(shared_from_this());
    auto button = [&](const char* title, void (DatePickerAlert::*action)()) {
        auto made = ui::Button::make();
        made->setTitle(title, ui::ControlStateNormal);
        made->setTitleColor(ui::Color::rgb(255, 159, 81), ui::ControlStateNormal);
        made->setTitleColor(ui::Color::rgb(223, 138, 66), ui::ControlStateHighlighted);
        made->titleLabel()->setFont(ui::Font::systemFont(16));
        made->addTarget(weak, action, ui::ControlEventTouchUpInside);
        addSubview(made);
        return made;
    };
    m_cancelButton = button(kCancelTitle, &DatePickerAlert::cancel);
    m_doneButton = button(kDoneTitle, &DatePickerAlert::done);
    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(ui::Font::systemFont(15));
    m_titleLabel->setTextColor(ui::Color::rgb(102, 102, 102));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setText("选择月份");
    addSubview(m_titleLabel);
    m_line = std::make_shared<ui::View>();
    m_line->setBackgroundColor(ui::Color::rgb(221, 221, 221));
    addSubview(m_line);
    m_pickerView = ui::PickerView::make(
        { 0, kToolbarHeight, bounds().width(), std::max(0.0, bounds().height() - kToolbarHeight) });
    m_pickerView->didSelectRow = weakCall(weak, &DatePickerAlert::didSelectRow);
    addSubview(m_pickerView);
}

void DatePickerAlert::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    m_cancelButton->setFrame({ 0, 0, 69, kToolbarHeight });
    m_doneButton->setFrame({ width - 69, 0, 69, kToolbarHeight });
    // The title between the two buttons: the width left by them.
    m_titleLabel->setFrame({ 69, 0, std::max(0.0, width - 138), kToolbarHeight });
    m_line->setFrame({ 0, kToolbarHeight, width, 0.5 });
    // The wheel starts below the half-point line. At a height of 206 it gets 206 - 44 - 0.5 =
    // 161.5, and a panel shorter than the toolbar gives 0 instead of a negative height.
    m_pickerView->setFrame(
        { 0, kToolbarHeight + 0.5, width, std::max(0.0, bounds().height() - kToolbarHeight - 0.5) });
}

// Stores today's month as the selection but does not ask the wheel to move; selectToday does that.
void DatePickerAlert::loadDefaultsParameters()
{
    m_selectedMonth = RecordDates::currentMonthName();
    m_selectedYear = RecordDates::currentYearName();
    m_selectedMonthInteger = RecordDates::monthNumber(m_selectedMonth);
    auto rows = monthRows(pickerYearNumber(m_selectedYear), m_selectedMonthInteger);
    m_months = std::move(rows.months);
    m_dataArray = std::move(rows.texts);
    m_pickerView->setTitles(m_dataArray);
}

void DatePickerAlert::initYearArray(std::vector<std::string> years)
{
    m_dataArray = std::move(years);
    // Without month names, selectToday finds no row and leaves the wheel alone.
    m_months.clear();
    m_selectedYear = RecordDates::currentYearName();
    m_titleLabel->setText("选择年份");
    m_pickerView->setTitles(m_dataArray);
    auto found = std::find(m_dataArray.begin(), m_dataArray.end(), m_selectedYear);
    if (found != m_dataArray.end())
        m_pickerView->selectRow(static_cast<int>(found - m_dataArray.begin()), false);
}

void DatePickerAlert::selectToday()
{
    // A month name occurs once among the rows, so the name alone identifies the row.
    auto found = std::find(m_months.begin(), m_months.end(), RecordDates::currentMonthName());
    if (found != m_months.end())
        m_pickerView->selectRow(static_cast<int>(found - m_months.begin()), false);
}

// Set a handler before calling this, because the handler decides which branch runs. The month row
// is looked up by name only, so the year affects just the stored value.
void DatePickerAlert::selectYear(const std::string& year, const std::optional<std::string>& month)
{
    if (finishHandler) {
        m_selectedMonth = month.value_or("");
        m_selectedYear = year;
        m_selectedMonthInteger = RecordDates::monthNumber(m_selectedMonth);
        auto found = std::find(m_months.begin(), m_months.end(), m_selectedMonth);
        if (found != m_months.end())
            m_pickerView->selectRow(static_cast<int>(found - m_months.begin()), false);
    } else if (chooseYearFinishHandler) {
        m_selectedYear = year;
        auto found = std::find(m_dataArray.begin(), m_dataArray.end(), year);
        if (found != m_dataArray.end())
            m_pickerView->selectRow(static_cast<int>(found - m_dataArray.begin()), false);
    }
}

void DatePickerAlert::didSelectRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_dataArray.size()))
        return;
    const std::string& text = m_dataArray[static_cast<std::size_t>(row)];
    if (chooseYearFinishHandler) {
        m_selectedYear = text;
    } else if (finishHandler && row < static_cast<int>(m_months.size())) {
        const std::string current = RecordDates::currentYearName();
        // The rows span only two years, so a text without the current year must belong to the one
        // before. In 2024, a row starting with 2023 does not contain 2024 and gives 2024 - 1 =
        // 2023.
        m_selectedYear = text.find(current) != std::string::npos
            ? current
            : std::to_string(pickerYearNumber(current) - 1);
        m_selectedMonth = m_months[static_cast<std::size_t>(row)];
        m_selectedMonthInteger = RecordDates::monthNumber(m_selectedMonth);
    }
}

void DatePickerAlert::report(bool cancelled)
{
    // Copies: a handler may replace the handlers or release the panel.
    auto finish = finishHandler;
    auto chooseYear = chooseYearFinishHandler;
    // The handlers take the texts by reference, so these locals keep them valid if the first
    // handler releases the panel. No member is read after that call.
    std::string year = m_selectedYear, month = m_selectedMonth;
    int monthNumber = m_selectedMonthInteger;
    if (finish)
        finish(year, month, monthNumber, cancelled);
    if (chooseYear)
        chooseYear(year, cancelled);
}

// A cancel still passes the stored selection; only the flag tells the handler to ignore it.
void DatePickerAlert::cancel() { report(true); }

void DatePickerAlert::done() { report(false); }
