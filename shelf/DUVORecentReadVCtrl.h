// DUVORecentReadVCtrl lists the reading history newest first: the book's name
// and when it was last read, from the book service page by page while the
// history is synchronised, else from the device. A row opens the book's
// detail page; the bar's delete item clears the whole history.
#pragma once

#include "platform/ui/TableView.h"
#include "readinghistory/RecentReadManager.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/LoadMoreFooter.h"

#include <memory>

class RecentReadCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 67;
    static std::shared_ptr<RecentReadCell> make(const std::string& reuseIdentifier);
    explicit RecentReadCell(const std::string& reuseIdentifier);
    std::shared_ptr<ui::Label> bookNameLable() const { return m_name; }
    std::shared_ptr<ui::Label> lastReadingTimeLable() const { return m_time; }
    void configuerCellData(const RecentReadModel& model);
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_time;
};

class DUVORecentReadVCtrl : public DUVOVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "最近阅读";
    static constexpr const char* kEmptyTip = "暂无阅读记录";
    static constexpr const char* kCellIdentifier = "cell";

    DUVORecentReadVCtrl();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    RecentReadManager& recentReadManager() { return *m_manager; }
    long page() const { return m_page; }
    std::shared_ptr<LoadMoreFooter> footer() const { return m_footer; }

    void viewDidLoad() override;
    // The list fills the page as laid out under the bar, not the screen it was made on.
    void viewDidLayoutSubviews() override;
    void getDataListSuccess(bool success, long page, long pageCount, bool fromLocal);
    void deleteRecentReadRecord();

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return RecentReadCell::kHeight; }
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& list, bool willDecelerate) override;

private:
    void loadPage(bool withIndicator);
    void pushVCtrl(std::shared_ptr<ui::ViewController> page, bool animated);

    std::shared_ptr<ui::TableView> m_tableView;
    std::unique_ptr<RecentReadManager> m_manager;
    std::shared_ptr<LoadMoreFooter> m_footer;
    long m_page = 1;
};
