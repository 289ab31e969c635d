// DUVOMyFeedBackViewController lists the user's own feedback messages with
// the customer-service replies in bubbles, 20 a page up to 200, and marks the
// replies read once per opening. A list that does not load is said so.
#pragma once

#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/LoadMoreFooter.h"
#include "sidemenu/FeedbackPaging.h"
#include "sidemenu/MessagesModel.h"

#include <memory>
#include <string>
#include <vector>

// Instances must be owned by a shared_ptr, because viewDidLoad hands out weak pointers made from
// shared_from_this.
class DUVOMyFeedBackViewController : public DUVOTableViewController {
public:
    static constexpr const char* kTitle = "问题反馈";
    static constexpr const char* kReadRecordFailed = "回复的已读状态未能同步";

    DUVOMyFeedBackViewController() { setHidesBottomBarWhenPushed(true); }

    void viewDidLoad() override;

    void clearReadRecord();
    void setupRefresh();
    void headerRereshing();
    void footerRereshing();

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& list, bool willDecelerate) override;

    // Refers to the list inside m_paging rather than a copy, so its contents change as pages
    // arrive.
    const std::vector<FeedBackMessage>& dataArray() const { return m_paging->items(); }
    const std::vector<double>& cellHeight() const { return m_paging->heights(); }
    const std::string& startIndex() const { return m_paging->startIndex(); }
    std::shared_ptr<LoadMoreFooter> footer() const { return m_paging->footer(); }
    bool footerShown() { return m_paging->footerShown(*tableView()); }
    // True from headerRereshing until the first page answers or fails; loading a further page does
    // not set it here.
    bool isLoading() const { return m_loading; }

private:
    std::weak_ptr<DUVOMyFeedBackViewController> weakSelf();
    void headerRereshed(std::vector<FeedBackMessage> items, std::int32_t totalPage);
    void firstPageEnded();

    MessagesModel m_model;
    // make_shared forwards its arguments, so both need a definite type: the cast fixes which
    // member function pointer is meant, and the empty heights list is spelled out because a bare
    // {} cannot be deduced. The pointer carries no object, which is why footerRereshing passes
    // m_model along with each call.
    std::shared_ptr<FeedbackPaging> m_paging = std::make_shared<FeedbackPaging>(
        static_cast<FeedbackPaging::Request>(&MessagesModel::getMyMessagesWithIndex), std::vector<double> {},
        false);
    bool m_loading = false;
};
