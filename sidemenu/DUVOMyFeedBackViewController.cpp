/*
 * Shows a paged message table whose rows, heights and page position are all kept in m_paging, so
 * the table callbacks mostly read from it. viewDidLoad empties that state, requests the first page
 * and reports the replies as read. The first page is fetched here and handed to
 * m_paging->firstPageLoaded; later pages go through m_paging->loadNextPage when the footer calls
 * back. Both paths use the same m_model.
 */
#include "sidemenu/DUVOMyFeedBackViewController.h"

#include "account/DUVOApplication.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "shellui/WeakCall.h"
#include "sidemenu/DUVOFeedBackCell.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"

#include <utility>

std::weak_ptr<DUVOMyFeedBackViewController> DUVOMyFeedBackViewController::weakSelf()
{
    // shared_from_this needs a shared_ptr that already owns the controller, so this must not be
    // called from the constructor.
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
    // The paging state is emptied before setupRefresh, which sends the first request straight
    // away.
    m_paging->clear();
    setupRefresh();
    clearReadRecord();
}

void DUVOMyFeedBackViewController::clearReadRecord()
{
    auto& session = DUVOApplication::sharedApplication();
    auto user = session.user();
    // Without a user or a positive count nothing is sent. With a count of 3, the first call stores
    // 0 and sends the request; a second call finds 0 and returns here.
    if (!user || user->message < 1)
        return;
    // The count is zeroed and saved before the server answers, and a failure does not restore it:
    // it only shows a message, and not even that when noNetwork is set.
    user->message = 0;
    session.persistentUser();
    m_model.updateReadRecordToServerSuccess(nullptr, [](std::optional<std::string>, bool noNetwork) {
        if (!noNetwork)
            APNotificationCenter::showMessage(kReadRecordFailed, 1);
    });
}

void DUVOMyFeedBackViewController::setupRefresh()
{
    // The controller owns m_paging, so the footer's callback holds the controller weakly and does
    // not keep it alive.
    m_paging->buildFooter(*tableView(), weakCall(weakSelf(), &DUVOMyFeedBackViewController::footerRereshing));
    headerRereshing();
}

void DUVOMyFeedBackViewController::firstPageEnded()
{
    // Runs on success and on failure alike, otherwise the loading view put up by headerRereshing
    // would stay on the page.
    m_loading = false;
    PageHelpers::hideNetworkLoading(*this);
}

void DUVOMyFeedBackViewController::headerRereshing()
{
    // Must come before the request below, which reads startIndex from the paging state.
    m_paging->restart();
    m_loading = true;
    PageHelpers::showNetworkLoading(*this);
    auto weak = weakSelf();
    m_model.getMyMessagesWithIndex(m_paging->startIndex(),
        weakCall(weak,
            [](DUVOMyFeedBackViewController& self, std::vector<FeedBackMessage> items, std::int32_t,
                std::int32_t totalPage) { self.headerRereshed(std::move(items), totalPage); }),
        [weak](MessagesModel::ListFailure failure) {
            // Told outside the weak lock, so the failure is reported even when the page is already
            // gone; only the table work needs the controller.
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
    m_paging->firstPageLoaded(*tableView(), std::move(items), totalPage);
}

void DUVOMyFeedBackViewController::footerRereshing() { m_paging->loadNextPage(m_model, tableView()); }

int DUVOMyFeedBackViewController::numberOfRows(ui::TableView&, int)
{
    return static_cast<int>(m_paging->items().size());
}

std::shared_ptr<ui::TableViewCell> DUVOMyFeedBackViewController::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<DUVOFeedBackCell>(
        table.dequeueReusableCell(DUVOFeedBackCell::kIdentifier));
    const auto index = static_cast<std::size_t>(indexPath.row);
    // A row past the end gives back a cell that has not been filled: with 20 items, row 20 fails
    // this test. A negative row becomes a huge size_t and fails it too.
    if (cell && index < m_paging->items().size())
        cell->setDataWithVO(m_paging->items()[index]);
    return cell;
}

double DUVOMyFeedBackViewController::heightForRow(ui::TableView&, ui::IndexPath indexPath)
{
    return m_paging->rowHeight(indexPath);
}

void DUVOMyFeedBackViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
}

void DUVOMyFeedBackViewController::scrollViewDidEndDragging(ui::ScrollView& list, bool)
{
    // A drag reaches the footer only while it is shown, so a hidden footer cannot ask for another
    // page this way.
    if (footerShown())
        m_paging->footer()->scrollViewDidEndDragging(list);
}
