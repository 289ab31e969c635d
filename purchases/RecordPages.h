// The buy and recharge records: web pages of the book service on the account
// page base, for a month (buy records, novels tab) or a year (recharge
// records) the user picks in a DatePickerAlert shown in an FRActionSheet.
// A record page keeps its web view while it is on its navigation stack (a
// page pushed over it and popped finds it as it was) and lets it go once it
// has left the stack.
#pragma once

#include "purchases/DatePickerAlert.h"
#include "purchases/FRActionSheet.h"
#include "storepages/DUVOWebVCtrl.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class SegmentedControl;
}

class RecordWebPage : public DUVOWebVCtrl {
public:
    RecordWebPage();
    ~RecordWebPage() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<DatePickerAlert> alert() const { return m_alert; }
    std::shared_ptr<FRActionSheet> actionSheet() const { return m_actionSheet; }
    bool webViewReleased() const { return m_released; }

protected:
    virtual std::string pageTitle() const = 0;
    // "<host root>/app/index.php?<query>&param=<the user's parameter>" followed by `suffix`.
    static std::string address(const std::string& query, const std::string& suffix = "");
    void load(const std::string& url);
    // The picker and its sheet, made the first time.
    void makePicker();
    void setRightTitle(const std::string& title);
    void removeRightItem();

    std::shared_ptr<DatePickerAlert> m_alert;
    std::shared_ptr<FRActionSheet> m_actionSheet;

private:
    bool onNavigationStack() const;
    void releaseWebView();
    bool m_released = false;
};

class DUVOBuyRecordVCtrl : public RecordWebPage {
public:
    static constexpr const char* kTitle = "购买记录";
    static constexpr double kSegmentHeight = 44;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void loadWebView();
    // `month` 1 to 12.
    void loadBuyRecordByYear(const std::string& year, int month);
    void reLoadWebView() override;
    void selectedSegment(int index);
    void refreshPageByChooseYearAndMonth();
    bool webViewShouldStartLoad(web::WebView& webView, const web::NavigationAction& action) override;

    std::shared_ptr<ui::SegmentedControl> segmentedControl() const { return m_segmentedControl; }
    const std::string& selectedYear() const { return m_selectedYear; }
    const std::string& selectedMonth() const { return m_selectedMonth; }
    const std::string& recordYear() const { return m_recordYear; }
    const std::string& recordMonth() const { return m_recordMonth; }
    const std::string& detailUrlStr() const { return m_detailUrlStr; }
    // "yyyyMM" of a year and a month number.
    static std::string monthKey(const std::string& year, int month);

protected:
    std::string pageTitle() const override { return kTitle; }
    BackRule backRule() const override { return BackRule::ReloadWhileHistory; }

private:
    void monthChosen(const std::string& year, const std::string& monthName, int month, bool cancelled);
    std::string rightTitle() const { return m_selectedYear + "年" + m_selectedMonth; }

    std::shared_ptr<ui::SegmentedControl> m_segmentedControl;
    std::string m_selectedYear;
    std::string m_selectedMonth;
    std::string m_recordYear;
    std::string m_recordMonth;
    std::string m_detailUrlStr;
};

class MineRechargeRecordVCtrl : public RecordWebPage {
public:
    static constexpr const char* kTitle = "充值记录";
    static constexpr int kFirstYear = 2014;

    void viewDidLoad() override;
    void loadWebView();
    void loadWebViewByYear(const std::string& year);
    void refreshPageByChooseYearAndMonth();
    // Every year from 2014 to `currentYear`, oldest first (none before 2014).
    static std::vector<std::string> yearArray(int currentYear);
    std::vector<std::string> yearArray() const;
    const std::string& selectedYear() const { return m_selectedYear; }

protected:
    std::string pageTitle() const override { return kTitle; }

private:
    void yearChosen(const std::string& year, bool cancelled);
    std::string m_selectedYear;
};
