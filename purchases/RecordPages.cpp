/*
 * Loads the user's record pages by address and narrows them by a picked month or year. The right
 * bar button opens a picker sheet, whose handler stores the choice, retitles the button and loads
 * again. The buy page keeps two months: the picker's (m_selectedYear, m_selectedMonth) and the
 * list's (m_recordYear, m_recordMonth), which a choice made on a detail leaves alone. Its
 * webViewShouldStartLoad maintains m_detailUrlStr, and that text decides what a month choice loads
 * and whether going back returns to the list or pops the page.
 */
#include "purchases/RecordPages.h"

#include "bookdata/RCBookManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "purchases/RecordDates.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"
#include "storepages/StorePageSupport.h"

#include <algorithm>
#include <charconv>

namespace {

// Unlike std::stoi this does not throw: text without leading digits, or a number too large for
// int, leaves the value at 0, which yearChosen reads as no year. "2024" gives 2024.
int recordYearValue(const std::string& text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

RecordWebPage::RecordWebPage() { setHidesBottomBarWhenPushed(true); }

RecordWebPage::~RecordWebPage()
{
    // The sheet's handlers hold the page weakly, so once the page is gone they could no longer
    // close a sheet still on screen.
    if (m_actionSheet)
        m_actionSheet->dismissAnimation(false);
}

void RecordWebPage::viewWillAppear(bool animated)
{
    DUVOWebVCtrl::viewWillAppear(animated);
    NavigationLook::customNavigationTitle(*this, pageTitle());
}

void RecordWebPage::viewDidDisappear(bool animated)
{
    DUVOWebVCtrl::viewDidDisappear(animated);
    // Covered by another page (or a presented screen), the page stays as it
    // is; only a page that has left its stack lets its parts go.
    if (!onNavigationStack())
        releaseWebView();
}

bool RecordWebPage::onNavigationStack() const
{
    auto* navigation = const_cast<RecordWebPage*>(this)->navigationController();
    if (!navigation)
        return false;
    const auto& stack = navigation->viewControllers();
    // Compared by address, so a second page of the same class on the stack does not count as this
    // one.
    return std::any_of(stack.begin(), stack.end(), [this](const auto& page) { return page.get() == this; });
}

void RecordWebPage::releaseWebView()
{
    if (m_released)
        return;
    // Set before the work so that a later disappearance or a nested call does not release twice.
    m_released = true;
    NavigationLook::customNavigationTitle(*this, "");
    if (m_actionSheet)
        m_actionSheet->dismissAnimation(false);
    releaseWebPage();
}

std::string RecordWebPage::address(const std::string& query, const std::string& suffix)
{
    // The parameter percent-escaped: a Base64 "+" left bare arrives as a space.
    return StorePageSupport::hostRoot() + "/app/index.php?" + query + "&param="
        + RCBookManager::defaultManager().getPostDataWithParams(StorePageSupport::pageParameters()) + suffix;
}

void RecordWebPage::load(const std::string& url)
{
    if (auto view = bookWebView()) {
        web::WebRequest request;
        request.url = url;
        view->loadRequest(request);
    }
}

void RecordWebPage::makePicker()
{
    if (m_alert)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    // The frame lies along the bottom edge of the screen. One picker and one sheet serve the page
    // for its whole life, so rows given once stay.
    m_alert = DatePickerAlert::make(
        { 0, screen.height() - DatePickerAlert::kHeight, screen.width(), DatePickerAlert::kHeight });
    m_actionSheet = FRActionSheet::initWithView(m_alert);
}

void RecordWebPage::setRightTitle(const std::string& title)
{
    // The button belongs to the page's own navigation item; a strong pointer in its action would
    // keep the page alive through itself. The base declares no refresh method, so the action tries
    // each page class in turn, and a new kind of record page needs a branch here or its button
    // does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    NavigationLook::rightNavigationItemWithTitle(*this, title, false, [weak] {
        if (auto buy = std::dynamic_pointer_cast<DUVOBuyRecordVCtrl>(weak.lock()))
            buy->refreshPageByChooseYearAndMonth();
        else if (auto recharge = std::dynamic_pointer_cast<MineRechargeRecordVCtrl>(weak.lock()))
            recharge->refreshPageByChooseYearAndMonth();
    });
}

void RecordWebPage::removeRightItem() { navigationItem().setRightBarButtonItems({}); }

// Buy records.

std::string DUVOBuyRecordVCtrl::monthKey(const std::string& year, int month)
{
    // ("2024", 3) gives "202403" and ("2024", 12) gives "202412". The padding keeps the month at
    // two digits, which loadBuyRecordByYear relies on when it cuts keys and addresses by length.
    return year + (month < 10 ? "0" : "") + std::to_string(month);
}

void DUVOBuyRecordVCtrl::viewDidLoad()
{
    RecordWebPage::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    m_selectedYear = RecordDates::currentYearName();
    m_recordYear = m_selectedYear;
    m_selectedMonth = RecordDates::currentMonthName();
    const std::string yearMonth = RecordDates::currentYearMonth();
    // "202403" gives "03", the padded form that the "&m=" parameter needs after the year.
    m_recordMonth = yearMonth.size() >= 2 ? yearMonth.substr(yearMonth.size() - 2) : yearMonth;
    // This first load names no month; the values stored above serve the later loads from
    // reLoadWebView and selectedSegment.
    loadWebView();
    m_segmentedControl
        = std::make_shared<ui::SegmentedControl>(ui::Rect { 0, 0, view()->bounds().width(), kSegmentHeight });
    m_segmentedControl->insertSegment("小说", 0);
    m_segmentedControl->insertSegment("图书", 1);
    m_segmentedControl->setTintColor(ui::Color::rgb(255, 159, 81));
    m_segmentedControl->setSelectedSegmentIndex(0);
    // The target is weak because the page owns the control.
    m_segmentedControl->addTarget(
        std::weak_ptr<DUVOBuyRecordVCtrl>(std::static_pointer_cast<DUVOBuyRecordVCtrl>(shared_from_this())),
        [](DUVOBuyRecordVCtrl& self, ui::Control& control) {
            if (auto* segments = dynamic_cast<ui::SegmentedControl*>(&control))
                self.selectedSegment(segments->selectedSegmentIndex());
        },
        ui::ControlEventValueChanged);
    view()->addSubview(m_segmentedControl);
}

void DUVOBuyRecordVCtrl::viewDidLayoutSubviews()
{
    RecordWebPage::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    if (m_segmentedControl)
        m_segmentedControl->setFrame({ 0, 0, bounds.width(), kSegmentHeight });
    if (auto web = bookWebView()) {
        ui::Rect frame = web->frame();
        // The shift is relative to the frame found here, so the base layout above has to place the
        // web view anew in each pass, or the page would slide down by 44 every time. A height of
        // 600 becomes 556; one below 44 becomes 0, not negative.
        web->setFrame({ frame.origin.x, frame.origin.y + kSegmentHeight, frame.width(),
            std::max(0.0, frame.height() - kSegmentHeight) });
    }
}

void DUVOBuyRecordVCtrl::loadWebView() { load(address("c=user&a=record")); }

void DUVOBuyRecordVCtrl::loadBuyRecordByYear(const std::string& year, int month)
{
    const std::string key = monthKey(year, month);
    if (m_detailUrlStr.empty()) {
        // Remembered only for the list, so that going back from a detail, or returning to the
        // first tab, shows the month the list last had.
        m_recordYear = year;
        m_recordMonth = key.substr(key.size() - 2);
        load(address("c=user&a=record", "&m=" + key));
        return;
    }
    // A record detail: the same detail for the chosen month.
    if (m_detailUrlStr.size() >= 6)
        load(m_detailUrlStr.substr(0, m_detailUrlStr.size() - 6) + key);
}

void DUVOBuyRecordVCtrl::reLoadWebView()
{
    // On the list, going back leaves the page. On a detail it loads the list for the remembered
    // month; that navigation then clears m_detailUrlStr, so the next call pops.
    if (m_detailUrlStr.empty()) {
        if (auto* navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    load(address("c=user&a=record", "&m=" + m_recordYear + m_recordMonth));
}

void DUVOBuyRecordVCtrl::selectedSegment(int index)
{
    // Only the first tab's address carries a month. The bar button is not touched here: the load
    // passes through webViewShouldStartLoad, which sets it by the selected tab.
    if (index == 1) {
        stats::countEvent("my_buyrecord_tushu");
        load(address("c=user&a=tsrecord"));
    } else {
        stats::countEvent("my_buyrecord_derurava");
        load(address("c=user&a=record", "&m=" + m_recordYear + m_recordMonth));
    }
}

bool DUVOBuyRecordVCtrl::webViewShouldStartLoad(web::WebView& webView, const web::NavigationAction& action)
{
    bool answer = RecordWebPage::webViewShouldStartLoad(webView, action);
    // Only the page itself decides what the bar shows: not its frames, and
    // not the addresses the frame answers itself.
    if (!answer || action.url != action.mainDocumentURL)
        return answer;
    if (action.url.find("a=recordInfo") != std::string::npos) {
        // Kept whole, since loadBuyRecordByYear later replaces its last six characters.
        m_detailUrlStr = action.url;
        removeRightItem();
        return answer;
    }
    // Any other page counts as a list again. The control is still null during the first load in
    // viewDidLoad, which is treated as the first tab.
    m_detailUrlStr.clear();
    if (m_segmentedControl && m_segmentedControl->selectedSegmentIndex() == 1)
        removeRightItem();
    else
        setRightTitle(rightTitle());
    return answer;
}

void DUVOBuyRecordVCtrl::refreshPageByChooseYearAndMonth()
{
    stats::countEvent("my_buymonth");
    makePicker();
    m_alert->finishHandler = weakCall(weakPage(*this), &DUVOBuyRecordVCtrl::monthChosen);
    if (!m_selectedYear.empty() && !m_selectedMonth.empty())
        m_alert->selectYear(m_selectedYear, m_selectedMonth);
    else
        m_alert->selectToday();
    m_actionSheet->show();
}

void DUVOBuyRecordVCtrl::monthChosen(
    const std::string& year, const std::string& monthName, int month, bool cancelled)
{
    if (!cancelled) {
        // Both fields must be set before rightTitle() is called, as it builds the button text from
        // them. Cancelling changes nothing but still closes the sheet below.
        m_selectedYear = year;
        m_selectedMonth = monthName;
        setRightTitle(rightTitle());
        loadBuyRecordByYear(year, month);
    }
    if (m_actionSheet)
        m_actionSheet->dismiss();
}

// Recharge records.

std::vector<std::string> MineRechargeRecordVCtrl::yearArray(int currentYear)
{
    std::vector<std::string> years;
    // 2016 gives "2014", "2015", "2016"; 2013 never enters the loop.
    for (int year = kFirstYear; year <= currentYear; ++year)
        years.push_back(std::to_string(year));
    return years;
}

std::vector<std::string> MineRechargeRecordVCtrl::yearArray() const
{
    return yearArray(recordYearValue(RecordDates::currentYearName()));
}

void MineRechargeRecordVCtrl::viewDidLoad()
{
    RecordWebPage::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    loadWebView();
    m_selectedYear = RecordDates::currentYearName();
    setRightTitle(m_selectedYear + "年");
}

void MineRechargeRecordVCtrl::loadWebView() { load(address("c=user&a=payment")); }

void MineRechargeRecordVCtrl::loadWebViewByYear(const std::string& year)
{
    load(address("c=user&a=payment", "&y=" + year));
}

void MineRechargeRecordVCtrl::refreshPageByChooseYearAndMonth()
{
    stats::countEvent("my_rechargeyear");
    // Read before makePicker, which sets m_alert; asked afterwards it would be false every time
    // and the year rows would never be filled.
    const bool first = !m_alert;
    makePicker();
    if (first)
        m_alert->initYearArray(yearArray());
    m_alert->selectYear(m_selectedYear, std::nullopt);
    m_alert->chooseYearFinishHandler = weakCall(weakPage(*this), &MineRechargeRecordVCtrl::yearChosen);
    m_actionSheet->show();
}

void MineRechargeRecordVCtrl::yearChosen(const std::string& year, bool cancelled)
{
    // A wheel without rows (a date before the first year) reports no year: nothing to load.
    if (!cancelled && recordYearValue(year) != 0) {
        // The page's own year changes together with the button, so the next opening of the picker
        // starts from the year shown.
        setRightTitle(year + "年");
        m_selectedYear = year;
        loadWebViewByYear(year);
    }
    if (m_actionSheet)
        m_actionSheet->dismiss();
}
