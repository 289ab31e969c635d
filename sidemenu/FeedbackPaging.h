// FeedbackPaging is the paged list both feedback pages show: the messages,
// their row heights (after the page's fixed rows above them), the index of
// the page to ask for next, 20 a page up to 200, and the load-more footer
// under the table while a further page follows. Main thread.
#pragma once

#include "platform/ui/TableView.h"
#include "shellui/LoadMoreFooter.h"
#include "sidemenu/MessagesModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FeedbackPaging : public std::enable_shared_from_this<FeedbackPaging> {
public:
    static constexpr int kPageSize = 20;
    static constexpr std::size_t kMaxItems = 200;
    // Which of the model's lists a page asks for.
    using Request = void (MessagesModel::*)(
        const std::string& page, MessagesModel::ListSuccess success, MessagesModel::ListFail fail);

    // `leadingHeights`: the rows above the messages; `replyWhenEmpty` as the cells measure.
    FeedbackPaging(Request request, std::vector<double> leadingHeights, bool replyWhenEmpty);

    const std::vector<FeedBackMessage>& items() const { return m_items; }
    const std::vector<double>& heights() const { return m_heights; }
    const std::string& startIndex() const { return m_startIndex; }
    const std::shared_ptr<LoadMoreFooter>& footer() const { return m_footer; }
    double rowHeight(ui::IndexPath indexPath) const;
    // The rows' heights of `items` at the screen's width.
    std::vector<double> heightsOf(const std::vector<FeedBackMessage>& items) const;
    // No messages, only the fixed rows.
    void clear();

    // The footer, calling `loadMore` when pulled, hidden under `table` until a further page follows.
    void buildFooter(ui::TableView& table, std::function<void()> loadMore);
    bool footerShown(const ui::TableView& table) const
    {
        return m_footer && table.tableFooterView() == m_footer;
    }
    void showFooter(ui::TableView& table, bool shown) const;

    // The next request is for the first page.
    void restart() { m_startIndex = MessagesModel::kFirstPage; }
    // The first page replaces the list; `table` shows it, scrollable.
    void firstPageLoaded(ui::TableView& table, std::vector<FeedBackMessage> items, std::int32_t totalPage);
    // Asks `model` for the next page, which the list takes; the footer ends its loading.
    void loadNextPage(MessagesModel& model, const std::shared_ptr<ui::TableView>& table);

private:
    void nextPageLoaded(ui::TableView& table, std::vector<FeedBackMessage> items, std::int32_t totalPage);

    Request m_request;
    std::vector<double> m_leadingHeights;
    bool m_replyWhenEmpty;
    std::vector<FeedBackMessage> m_items;
    std::vector<double> m_heights;
    std::string m_startIndex = MessagesModel::kFirstPage;
    std::shared_ptr<LoadMoreFooter> m_footer;
};
