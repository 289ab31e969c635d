/*
 * Collects a feedback list page by page and keeps one height for each table row. The owner builds
 * the footer, loads the first page itself and hands it to firstPageLoaded; from then on
 * loadNextPage appends through nextPageLoaded. Both paths keep m_heights as the leading heights
 * followed by one height per message, and both decide whether the load-more footer stays.
 * buildFooter must run before loadNextPage, whose replies end the footer's loading.
 */
#include "sidemenu/FeedbackPaging.h"

#include "platform/ui/Screen.h"
#include "sidemenu/DUVOFeedBackCell.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"

#include <utility>

// m_heights copies the member, not the moved-from parameter, which works because m_leadingHeights
// is declared before it.
FeedbackPaging::FeedbackPaging(Request request, std::vector<double> leadingHeights, bool replyWhenEmpty)
    : m_request(request)
    , m_leadingHeights(std::move(leadingHeights))
    , m_replyWhenEmpty(replyWhenEmpty)
    , m_heights(m_leadingHeights)
{
}

double FeedbackPaging::rowHeight(ui::IndexPath indexPath) const
{
    // A negative row becomes a huge index here and gets height 0, like a row past the end. With
    // two leading heights, row 2 is the first message.
    const auto row = static_cast<std::size_t>(indexPath.row);
    return row < m_heights.size() ? m_heights[row] : 0;
}

std::vector<double> FeedbackPaging::heightsOf(const std::vector<FeedBackMessage>& items) const
{
    const double width = ui::Screen::main().bounds().width();
    std::vector<double> heights;
    heights.reserve(items.size());
    for (const auto& item : items)
        heights.push_back(DUVOFeedBackCell::rowHeight(item, width, m_replyWhenEmpty));
    return heights;
}

void FeedbackPaging::clear()
{
    m_items.clear();
    m_heights = m_leadingHeights;
}

void FeedbackPaging::buildFooter(ui::TableView& table, std::function<void()> loadMore)
{
    m_footer = LoadMoreFooter::make(ui::Screen::main().bounds().width(), std::move(loadMore));
    showFooter(table, false);
}

void FeedbackPaging::showFooter(ui::TableView& table, bool shown) const
{
    // An empty view stands in for the footer, so footerShown, which compares with m_footer, then
    // gives false.
    if (shown)
        table.setTableFooterView(m_footer);
    else
        table.setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
}

void FeedbackPaging::firstPageLoaded(
    ui::TableView& table, std::vector<FeedBackMessage> items, std::int32_t totalPage)
{
    m_items = std::move(items);
    m_heights = m_leadingHeights;
    const auto heights = heightsOf(m_items);
    m_heights.insert(m_heights.end(), heights.begin(), heights.end());
    const bool more = m_items.size() == kPageSize && totalPage != 1;
    if (more)
        m_startIndex = "2";
    showFooter(table, more);
    table.setScrollEnabled(true);
    table.reloadData();
}

void FeedbackPaging::loadNextPage(MessagesModel& model, const std::shared_ptr<ui::TableView>& table)
{
    // A reply that comes after the list or table is gone is dropped. This object must be owned by
    // a shared_ptr, or the weak pointer is empty from the start.
    std::weak_ptr<FeedbackPaging> weak = weak_from_this();
    std::weak_ptr<ui::TableView> weakTable = table;
    (model.*m_request)(
        m_startIndex,
        [weak, weakTable](std::vector<FeedBackMessage> items, std::int32_t, std::int32_t totalPage) {
            auto self = weak.lock();
            auto list = weakTable.lock();
            if (self && list)
                self->nextPageLoaded(*list, std::move(items), totalPage);
        },
        [weak, weakTable](MessagesModel::ListFailure failure) {
            // The failure is told even when the list is gone. m_startIndex stays as it was, so the
            // next pull asks for the same page again.
            DUVOFeedbackVCtrl::tellLoadFailure(failure);
            auto self = weak.lock();
            auto list = weakTable.lock();
            if (self && list) {
                list->reloadData();
                self->m_footer->endRefreshing();
            }
        });
}

void FeedbackPaging::nextPageLoaded(
    ui::TableView& table, std::vector<FeedBackMessage> items, std::int32_t totalPage)
{
    const std::size_t count = items.size();
    // Measured before the loop below moves the texts out of the items.
    const auto heights = heightsOf(items);
    m_heights.insert(m_heights.end(), heights.begin(), heights.end());
    for (auto& item : items)
        m_items.push_back(std::move(item));
    // m_startIndex still names the page just received. Page "2" of 5 with 20 messages makes 40 in
    // all, so "3" is next; a full page "10" reaches 200 and ends the list.
    const bool more
        = count == kPageSize && m_items.size() < kMaxItems && m_startIndex != std::to_string(totalPage);
    if (more)
        m_startIndex = std::to_string(std::stol(m_startIndex) + 1);
    showFooter(table, more);
    table.reloadData();
    m_footer->endRefreshing();
}
