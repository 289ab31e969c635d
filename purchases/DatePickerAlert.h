// DatePickerAlert: a toolbar (cancel, title, done) over a one-column wheel.
// Year-month mode offers the twelve months ending with the current one,
// oldest first (March of Y: (Y-1)年4月 ... Y年3月); year mode offers the
// years the caller gives. The panel never closes itself: its handlers report
// the selection, and the caller closes the sheet it sits in.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DatePickerAlert : public ui::View {
public:
    static constexpr double kHeight = 206;
    static constexpr double kToolbarHeight = 44;
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "确定";

    using FinishHandler = std::function<void(
        const std::string& year, const std::string& monthName, int month, bool cancelled)>;
    using ChooseYearFinishHandler = std::function<void(const std::string& year, bool cancelled)>;

    // The rows of year-month mode for a date in `year` and `month` (1 to 12):
    // the row texts and, in parallel, the month names.
    struct MonthRows {
        std::vector<std::string> texts;
        std::vector<std::string> months;
    };
    static MonthRows monthRows(int year, int month);

    explicit DatePickerAlert(const ui::Rect& frame);
    // Year-month mode for the current date.
    static std::shared_ptr<DatePickerAlert> make(const ui::Rect& frame);

    FinishHandler finishHandler;
    ChooseYearFinishHandler chooseYearFinishHandler;

    // Year mode with these rows; selects the current year when it is one.
    void initYearArray(std::vector<std::string> years);
    // Selects the current month's row; the stored selection stays.
    void selectToday();
    // Stores the year and month (nil in year mode) and selects their row, when there is one.
    void selectYear(const std::string& year, const std::optional<std::string>& month);
    void cancel();
    void done();

    const std::vector<std::string>& dataArray() const { return m_dataArray; }
    const std::vector<std::string>& months() const { return m_months; }
    const std::string& selectedYear() const { return m_selectedYear; }
    const std::string& selectedMonth() const { return m_selectedMonth; }
    int selectedMonthInteger() const { return m_selectedMonthInteger; }
    std::shared_ptr<ui::PickerView> pickerView() const { return m_pickerView; }
    std::shared_ptr<ui::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<ui::Button> doneButton() const { return m_doneButton; }
    std::shared_ptr<ui::Label> titleLabel() const { return m_titleLabel; }

    void layoutSubviews() override;

private:
    void build();
    void loadDefaultsParameters();
    void didSelectRow(int row);
    void report(bool cancelled);

    std::shared_ptr<ui::PickerView> m_pickerView;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_doneButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_line;
    std::vector<std::string> m_dataArray;
    std::vector<std::string> m_months;
    std::string m_selectedYear;
    std::string m_selectedMonth;
    int m_selectedMonthInteger = 0;
};
