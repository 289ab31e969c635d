#include "sidemenu/DUVOMyFeedBackViewController.h"

#include "account/DUVOApplication.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "sidemenu/DUVOFeedBackCell.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"

#include <utility>

std::weak_ptr<DUVOMyFeedBackViewController> DUVOMyFeedBackViewController::weakSelf()
{
    return std::static_pointer_cast<DUVOMyFeedBackViewController>(shared_from_this());
}

void DUVOMyFeedBackViewController::viewDidLoad()
{
    DUVOTableViewController::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    auto table = tableView();
    table->setShowsSeparators(false);
    table->setAlwaysBounceVertical(true);
    table->registerCell(
        DUVOFeedBackCell::kIdentifier, [](const std::string& id) { return DUVOFeedBackCell::make(id); });
    m_cellHeight.clear();
    m_dataArray.clear();
    setupRefresh();
    clearReadRecord();
}

void DUVOMyFeedBackViewController::viewWillAppear(bool animated)
{
    DUVOTableViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void DUVOMyFeedBackViewController::clearReadRecord()
{
    auto& session = DUVOApplication::sharedApplication();
    auto user = session.user();
    if (!user || user->message < 1)
        return;
    user->message = 0;
    session.persistentUser();
    m_model.updateReadRecordToServerSuccess(nullptr, [](std::optional<std::string>, bool noNetwork) {
        if (!noNetwork)
            APNotificationCenter::showMessage(kReadRecordFailed, 1);
    });
}

void DUVOMyFeedBackViewController::setupRefresh()
{
    auto weak = weakSelf();
    m_footer = LoadMoreRefresh::make(ui::Screen::main().bounds().width(), [weak] {
        if (auto self = weak.lock())
            self->footerRereshing();
    });
    showFooter(false);
    headerRereshing();
}

bool DUVOMyFeedBackViewController::footerShown()
{
    return m_footer && tableView()->tableFooterView() == m_footer;
}

void DUVOMyFeedBackViewController::showFooter(bool shown)
{
    if (shown)
        tableView()->setTableFooterView(m_footer);
    else
        tableView()->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
}

std::vector<double> DUVOMyFeedBackViewController::calculateCellHeight(
    const std::vector<FeedBackMessage>& items) const
{
    const double width = ui::Screen::main().bounds().width();
    std::vector<double> heights;
    heights.reserve(items.size());
    for (const auto& item : items)
        heights.push_back(DUVOFeedBackCell::rowHeight(item, width, false));
    return heights;
}

void DUVOMyFeedBackViewController::firstPageEnded()
{
    m_loading = false;
    PageHelpers::hideNetworkLoading(*this);
}

void DUVOMyFeedBackViewController::headerRereshing()
{
    m_startIndex = MessagesModel::kFirstPage;
    m_loading = true;
    PageHelpers::showNetworkLoading(*this);
    auto weak = weakSelf();
    m_model.getMyMessagesWithIndex(
        m_startIndex,
        [weak](std::vector<FeedBackMessage> items, std::int32_t, std::int32_t totalPage) {
            if (auto self = weak.lock())
                self->headerRereshed(std::move(items), totalPage);
        },
        [weak](MessagesModel::ListFailure failure) {
            DUVOFeedbackVCtrl::tellLoadFailure(failure);
            if (auto self = weak.lock()) {
                self->firstPageEnded();
                self->tableView()->setScrollEnabled(false);
                self->tableView()->reloadData();
            }
        });
}

void DUVOMyFeedBackViewController::headerRereshed(std::vector<FeedBackMessage> items, std::int32_t totalPage)
{
    firstPageEnded();
    m_dataArray = std::move(items);
    m_cellHeight = calculateCellHeight(m_dataArray);
    const bool more = m_dataArray.size() == DUVOFeedbackVCtrl::kPageSize && totalPage != 1;
    if (more)
        m_startIndex = "2";
    showFooter(more);
    tableView()->setScrollEnabled(true);
    tableView()->reloadData();
}

void DUVOMyFeedBackViewController::footerRereshing()
{
    auto weak = weakSelf();
    m_model.getMyMessagesWithIndex(
        m_startIndex,
        [weak](std::vector<FeedBackMessage> items, std::int32_t, std::int32_t totalPage) {
            if (auto self = weak.lock())
                self->footerRereshed(std::move(items), totalPage);
        },
        [weak](MessagesModel::ListFailure failure) {
            DUVOFeedbackVCtrl::tellLoadFailure(failure);
            if (auto self = weak.lock()) {
                self->tableView()->reloadData();
                self->m_footer->endRefreshing();
            }
        });
}

void DUVOMyFeedBackViewController::footerRereshed(std::vector<FeedBackMessage> items, std::int32_t totalPage)
{
    const std::size_t count = items.size();
    const auto heights = calculateCellHeight(items);
    m_cellHeight.insert(m_cellHeight.end(), heights.begin(), heights.end());
    for (auto& item : items)
        m_dataArray.push_back(std::move(item));
    const bool more = count == DUVOFeedbackVCtrl::kPageSize
        && m_dataArray.size() < DUVOFeedbackVCtrl::kMaxItems && m_startIndex != std::to_string(totalPage);
    if (more)
        m_startIndex = std::to_string(std::stol(m_startIndex) + 1);
    showFooter(more);
    tableView()->reloadData();
    m_footer->endRefreshing();
}

int DUVOMyFeedBackViewController::numberOfRows(ui::TableView&, int)
{
    return static_cast<int>(m_dataArray.size());
}

std::shared_ptr<ui::TableViewCell> DUVOMyFeedBackViewController::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<DUVOFeedBackCell>(
        table.dequeueReusableCell(DUVOFeedBackCell::kIdentifier));
    const auto index = static_cast<std::size_t>(indexPath.row);
    if (cell && index < m_dataArray.size())
        cell->setDataWithVO(m_dataArray[index]);
    return cell;
}

double DUVOMyFeedBackViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row);
    return row < m_cellHeight.size() ? m_cellHeight[row] : 0;
}

void DUVOMyFeedBackViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
}

void DUVOMyFeedBackViewController::scrollViewDidEndDragging(ui::ScrollView& list, bool)
{
    if (footerShown())
        m_footer->scrollViewDidEndDragging(list);
}
