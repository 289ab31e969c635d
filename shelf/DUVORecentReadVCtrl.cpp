/*
 * Builds the reading history page and its two-line rows. viewDidLoad makes the manager and the
 * table and asks for page 1; each answer arrives in getDataListSuccess, which reloads the table,
 * steps m_page and takes the footer away once there is nothing more to fetch. The rows are read
 * straight from the manager's list, with no copy in the page, so a change of that list has to be
 * followed by a reload. Answers can arrive after the page has closed, so the callbacks hold it
 * weakly and lock it before use.
 */
#include "shelf/DUVORecentReadVCtrl.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/ShelfLinks.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "shellui/WeakCall.h"

#include <charconv>

// Cells have to come from here: the constructor leaves m_name and m_time null, and layoutSubviews
// and configuerCellData use both without a test.
std::shared_ptr<RecentReadCell> RecentReadCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<RecentReadCell>(reuseIdentifier);
    cell->build();
    cell->m_name = std::make_shared<ui::Label>();
    cell->m_name->setFont(ui::Font::systemFont(16));
    cell->m_name->setTextColor(ui::Color::rgb(51, 51, 51));
    cell->contentView()->addSubview(cell->m_name);
    cell->m_time = std::make_shared<ui::Label>();
    cell->m_time->setFont(ui::Font::systemFont(12));
    cell->m_time->setTextColor(ui::Color::rgb(153, 153, 153));
    cell->contentView()->addSubview(cell->m_time);
    return cell;
}

RecentReadCell::RecentReadCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

// Both labels keep 15 points free on each side, so a content width of 375 gives them 345. The name
// spans 13 to 35 and the time 38 to 54, which leaves the same 13 points below as above in a row of
// 67.
void RecentReadCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    m_name->setFrame({ 15, 13, width - 30, 22 });
    m_time->setFrame({ 15, 38, width - 30, 16 });
}

// The timestamp is taken as seconds since 1970. A missing name is written as empty text, because a
// reused cell would otherwise go on showing the name of its previous book.
void RecentReadCell::configuerCellData(const RecentReadModel& model)
{
    m_name->setText(model.bookName.value_or(""));
    foundation::Date date;
    date.timeIntervalSince1970 = model.timestamp;
    m_time->setText(foundation::DateFormatter::format(date, "yyyy-MM-dd HH:mm:ss"));
}

// Set in the constructor so that it already holds when the page is pushed.
DUVORecentReadVCtrl::DUVORecentReadVCtrl() { setHidesBottomBarWhenPushed(true); }

void DUVORecentReadVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    // Comes before the table gets its data source, since cellForRow and didSelectRow use m_manager
    // without testing it.
    m_manager = std::make_unique<RecentReadManager>();
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
    m_tableView->setRowHeight(RecentReadCell::kHeight);
    m_tableView->registerCell(
        kCellIdentifier, [](const std::string& id) { return RecentReadCell::make(id); });
    // The page must already be owned by a shared_ptr here, or shared_from_this throws. The
    // pointers given to the table share that ownership and merely point at the interface part of
    // the page; making them from the bare this would start a second count and delete the page
    // twice.
    auto self = std::static_pointer_cast<DUVORecentReadVCtrl>(shared_from_this());
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);
    NavigationLook::customNavigationTitle(*this, kTitle);
    std::weak_ptr<DUVORecentReadVCtrl> weak = self;
    NavigationLook::deleteNavigationItemWithTarget(
        *this, weakCall(weak, &DUVORecentReadVCtrl::deleteRecentReadRecord));
    m_footer = LoadMoreFooter::make(
        view()->bounds().width(), weakCall(weak, [](DUVORecentReadVCtrl& page) { page.loadPage(false); }));
    m_tableView->setTableFooterView(m_footer);
    // Shown before the request goes out, so that even an answer given at once finds an indicator
    // to hide.
    PageHelpers::showNetworkLoading(*this);
    loadPage(true);
}

// The page number is copied before the request, so the answer is judged by the page it was asked
// for and not by whatever m_page holds by then. Just the first load passes withIndicator; loads
// started by the footer leave the indicator alone.
void DUVORecentReadVCtrl::loadPage(bool withIndicator)
{
    std::weak_ptr<DUVORecentReadVCtrl> weak
        = std::static_pointer_cast<DUVORecentReadVCtrl>(shared_from_this());
    long page = m_page;
    m_manager->getListWithPage(
        page, [weak, page, withIndicator](bool success, long pageCount, bool fromLocal) {
            auto self = weak.lock();
            if (!self)
                return;
            if (withIndicator)
                PageHelpers::hideNetworkLoading(*self);
            self->getDataListSuccess(success, page, pageCount, fromLocal);
        });
}

// The end test has to run before m_page is stepped. With a pageCount of 3, successful answers for
// pages 1 and 2 keep the footer and the one for page 3 removes it; stepping first would remove it
// after page 2.
void DUVORecentReadVCtrl::getDataListSuccess(bool success, long page, long pageCount, bool fromLocal)
{
    if (success)
        m_tableView->reloadData();
    // Done for failed answers too, or the footer would stay in its refreshing state.
    if (m_footer)
        m_footer->endRefreshing();
    if (page == 1 && m_manager->recentReadList().empty())
        PageHelpers::showTipsLableWithTitle(*this, kEmptyTip, 0);
    // A local answer ends the paging whatever pageCount says. An empty view takes the footer's
    // place in the table, and the null m_footer stops scrollViewDidEndDragging from asking for
    // more.
    if (m_footer && (fromLocal || m_page >= pageCount)) {
        m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
        m_footer.reset();
    }
    ++m_page;
}

int DUVORecentReadVCtrl::numberOfRows(ui::TableView&, int)
{
    return m_manager ? static_cast<int>(m_manager->recentReadList().size()) : 0;
}

std::shared_ptr<ui::TableViewCell> DUVORecentReadVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<RecentReadCell>(table.dequeueReusableCell(kCellIdentifier));
    const auto& list = m_manager->recentReadList();
    // The row is checked against the list as it is now, because the list can be emptied before the
    // table has been reloaded. Such a row gets an unfilled cell.
    if (cell && indexPath.row < static_cast<int>(list.size()))
        cell->configuerCellData(list[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

void DUVORecentReadVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    DUVOBookshelfViewController::event("history_book");
    const auto& list = m_manager->recentReadList();
    if (indexPath.row >= static_cast<int>(list.size()))
        return;
    const auto& row = list[static_cast<std::size_t>(indexPath.row)];
    // This 0 is also the result for a number too large for a long, since from_chars then leaves
    // its target alone. It skips no leading spaces: "12ab" gives 12, but " 12" gives 0.
    long urlId = 0;
    if (row.url_id) // leading digits, as a text's integer value is read; none gives 0
        std::from_chars(row.url_id->data(), row.url_id->data() + row.url_id->size(), urlId);
    // The maker is a replaceable link and may be unset or return no page; in both cases the tap
    // just deselects the row.
    auto& make = ShelfLinks::shared().makeDetailPage;
    if (auto page = make ? make(urlId) : nullptr)
        pushVCtrl(page, true);
}

void DUVORecentReadVCtrl::pushVCtrl(std::shared_ptr<ui::ViewController> page, bool animated)
{
    // Onto the window's root navigation stack, the one holding the tabs.
    auto window = ui::Application::shared().keyWindow();
    // A window whose root is not a navigation controller gives null here, and the page's own
    // navigation controller is used instead. With neither, nothing is pushed.
    auto root = window ? std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController())
                       : nullptr;
    auto* nav = root ? root.get() : navigationController();
    if (nav)
        nav->pushViewController(page, animated);
}

void DUVORecentReadVCtrl::scrollViewDidEndDragging(ui::ScrollView& list, bool willDecelerate)
{
    (void)willDecelerate;
    if (m_footer)
        m_footer->scrollViewDidEndDragging(list);
}

// Clears the history in two steps: the user confirms, then the stored records are deleted, and the
// rows go away once that has succeeded. A failure leaves the list and the table as they were.
void DUVORecentReadVCtrl::deleteRecentReadRecord()
{
    if (!m_manager || m_manager->recentReadList().empty())
        return;
    DUVOBookshelfViewController::event("history_delete");
    auto alert = ui::AlertController::make("提示", "清空最近阅读记录后不可恢复，您是否确认清空？");
    std::weak_ptr<DUVORecentReadVCtrl> weak
        = std::static_pointer_cast<DUVORecentReadVCtrl>(shared_from_this());
    alert->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    alert->addAction({ "确定", ui::AlertActionStyle::Default, [weak] {
                          // A static call, so the deletion does not depend on the page. If the
                          // page closes meanwhile, the message about the result is still shown and
                          // just the refresh of the list is skipped.
                          RecentReadManager::deleteRecentReadRecord([weak](bool ok) {
                              auto self = weak.lock();
                              if (!ok) {
                                  APNotificationCenter::showMessage("清理失败", 2);
                                  return;
                              }
                              APNotificationCenter::showMessage("清理完成", 2);
                              if (!self)
                                  return;
                              // The list is cleared before the reload, because numberOfRows takes
                              // its count from it.
                              self->m_manager->clearRecentReadList();
                              self->m_tableView->reloadData();
                              PageHelpers::showTipsLableWithTitle(*self, kEmptyTip, 0);
                          });
                      } });
    presentViewController(alert, true);
}

void DUVORecentReadVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    // Tested because a layout may come before viewDidLoad has made the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}
