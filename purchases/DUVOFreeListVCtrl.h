// The VIP free-book list: the books a VIP member reads for free, from the
// book service page by page (a load-more footer asks for the next one), a row
// opens the book's detail page, and one button offers the one-week trial or
// leads to the VIP purchase page (an anonymous user logs in first). A page
// that failed is asked for again by the next pull: the page number moves on
// only after a successful reply, and the footer stays until the last page.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/foundation/Observation.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "shellui/LoadMoreFooter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DUVOFreeListModel {
    std::int64_t bookID = 0;
    std::string title;
    std::string image;
    std::string author;
    std::optional<double> word; // "word" as a number or a numeric text
    std::string ptag;
    std::string comment;
    std::vector<std::string> pTagArray;
    std::string privilege;
    std::int64_t pageCount = 0;

    static DUVOFreeListModel modelWithDictionary(const foundation::Value& book);
};

class DUVOFreeListCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "freeListCell";
    static std::shared_ptr<DUVOFreeListCell> make(const std::string& reuseIdentifier);
    explicit DUVOFreeListCell(const std::string& reuseIdentifier);

    // Nothing clears the cell.
    void setModel(const DUVOFreeListModel* model);
    // "%.0f万字" of the word count.
    static std::string wordCountText(const std::optional<double>& word);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> bookImage() const { return m_bookImage; }
    std::shared_ptr<ui::Label> bookName() const { return m_bookName; }
    std::shared_ptr<ui::Label> comment() const { return m_comment; }
    std::shared_ptr<ui::Label> author() const { return m_author; }
    std::shared_ptr<ui::Label> wordCount() const { return m_wordCount; }
    std::shared_ptr<ui::Label> pTag(int index) const { return m_pTags[static_cast<std::size_t>(index)]; }
    double tagLableWidth(int index) const { return m_tagWidths[static_cast<std::size_t>(index)]; }

private:
    void setPtagLable(int index, const std::string& text);

    std::shared_ptr<ui::ImageView> m_bookImage;
    std::shared_ptr<ui::Label> m_bookName;
    std::shared_ptr<ui::Label> m_comment;
    std::shared_ptr<ui::Label> m_author;
    std::shared_ptr<ui::Label> m_wordCount;
    std::shared_ptr<ui::Label> m_pTags[3];
    double m_tagWidths[3] = { 0, 0, 0 };
};

class DUVOFreeListVCtrl : public DUVOVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "VIP免费书单";
    static constexpr const char* kTrialTitle = "免费体验一周VIP会员";
    static constexpr const char* kRenewTitle = "续费VIP";
    static constexpr const char* kBuyTitle = "购买VIP";
    static constexpr const char* kTrialGranted = "您已成功获得一周VIP会员资格";
    static constexpr const char* kTrialFailed = "获取失败,请重试";
    static constexpr double kRowHeight = 131;

    DUVOFreeListVCtrl();
    ~DUVOFreeListVCtrl() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void getFreeListFromServerWithPage(long page);
    virtual void finishLoadBookListWithTips(const std::string& tips);
    void updateBuyVIPState();
    // The title updateBuyVIPState gives the button now.
    std::string buyVipTitle() const;
    void commonBuyVIPAction();
    virtual void gotoBuyVIP();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> tableHeaderView() const { return m_tableHeaderView; }
    std::shared_ptr<ui::AttributedLabel> vipLabel() const { return m_vipLabel; }
    std::shared_ptr<ui::Button> buyVip() const { return m_buyVip; }
    std::shared_ptr<LoadMoreFooter> footer() const { return m_footer; }
    const std::vector<DUVOFreeListModel>& freeListArray() const { return m_freeListArray; }
    long page() const { return m_page; }
    bool experienceVIP() const { return m_experienceVIP; }
    bool isLoading() const { return m_loading; }

    // Table
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return kRowHeight; }
    double heightForHeader(ui::TableView&, int) override { return sectionHeaderHeight(); }
    std::shared_ptr<ui::View> viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& list) override;
    void scrollViewDidEndDragging(ui::ScrollView& list, bool willDecelerate) override;

protected:
    virtual double sectionHeaderHeight() const { return 7; }
    // The header's height before any reply.
    virtual double headerHeight() const;
    // Builds the header's views into m_tableHeaderView.
    virtual void buildHeader();
    virtual void layoutHeader();
    void pushVCtrl(const std::shared_ptr<ui::ViewController>& page, bool animated);

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_tableHeaderView;
    std::shared_ptr<ui::AttributedLabel> m_vipLabel;
    std::shared_ptr<ui::Button> m_buyVip;

private:
    void pageArrived(long page, const DUVOResponse& response);
    void trialAnswered(const DUVOResponse& response);
    std::weak_ptr<DUVOFreeListVCtrl> weakSelf();

    std::shared_ptr<LoadMoreFooter> m_footer;
    std::vector<DUVOFreeListModel> m_freeListArray;
    long m_page = 1;
    bool m_experienceVIP = false;
    bool m_loading = false;
    bool m_trialAsked = false;
    foundation::Observation m_loginObservation;
    foundation::Observation m_userObservation;
};
