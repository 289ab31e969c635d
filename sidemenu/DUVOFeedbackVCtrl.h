// DUVOFeedbackVCtrl is the feedback page: a message of at most 200 characters
// to the book service, and below the form the common questions with their
// answers, 20 a page. Its right bar button "客服回复" (red dot while replies
// are unread) opens the user's own messages. Every request that fails takes
// its indicator down and says so.
#pragma once

#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "sidemenu/FeedbackPaging.h"
#include "sidemenu/FeedbackRefresh.h"
#include "sidemenu/MessagesModel.h"

#include <memory>
#include <string>
#include <vector>

class DUVOFeedbackVCtrl : public DUVOVCtrl,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::TextViewDelegate {
public:
    static constexpr const char* kTitle = "问题反馈";
    static constexpr const char* kReplyButton = "客服回复";
    static constexpr const char* kPlaceholder = "请留下您的宝贵意见，每条留言我们都会认真阅读。";
    static constexpr const char* kEmptyInput = "请输入您要留言的内容!";
    static constexpr const char* kNoNetwork = "无网络连接!";
    static constexpr const char* kSending = "发送中...";
    static constexpr const char* kSent = "发送成功";
    static constexpr const char* kSendFailed = "请求过于频繁，请稍后提交";
    static constexpr const char* kLoadFailed = "加载失败，请稍后再试";
    static constexpr const char* kQuestionsTitle = "常见问题";
    static constexpr const char* kRemainFormat = "还可以输入%@字";
    static constexpr std::size_t kMaxLength = 200; // UTF-16 units, as the input counts

    DUVOFeedbackVCtrl() { setHidesBottomBarWhenPushed(true); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void feedBackButtonDidClick();
    void replyButton();
    void resetRemainLabel();
    void setRemainLableRangeText(std::size_t remaining, const ui::Color& color);
    void setupRefresh();
    void headerRereshing();
    void footerRereshing();

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView& list, bool willDecelerate) override;
    // Input.
    bool shouldChangeText(ui::TextView&, ui::TextRange range, const std::string& replacement) override;
    void textViewDidChange(ui::TextView& textView) override;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::TextView> feedBackTextView() const { return m_feedBackTextView; }
    std::shared_ptr<ui::TextView> backTextView() const { return m_backTextView; }
    std::shared_ptr<ui::AttributedLabel> remainTextLable() const { return m_remainTextLable; }
    std::shared_ptr<ui::Button> feedBackButton() const { return m_feedBackButton; }
    std::shared_ptr<PullDownRefresh> header() const { return m_header; }
    std::shared_ptr<LoadMoreFooter> footer() const { return m_paging->footer(); }
    // The send indicator, while it is up.
    std::shared_ptr<ui::ProgressHUD> hud() const { return m_hud; }
    const std::vector<FeedBackMessage>& dataArray() const { return m_paging->items(); }
    const std::vector<double>& cellHeight() const { return m_paging->heights(); }
    const std::string& startIndex() const { return m_paging->startIndex(); }
    bool footerShown() const { return m_paging->footerShown(*m_tableView); }

    // Tells the user a list did not load (the no-network case is the request client's).
    static void tellLoadFailure(MessagesModel::ListFailure failure);

private:
    std::weak_ptr<DUVOFeedbackVCtrl> weakSelf();
    void buildHeader();
    void headerRereshed(std::vector<FeedBackMessage> items, std::int32_t totalPage);
    void loadFailed(MessagesModel::ListFailure failure);

    MessagesModel m_model;
    // The common questions, below the form and the questions' title.
    std::shared_ptr<FeedbackPaging> m_paging = std::make_shared<FeedbackPaging>(
        static_cast<FeedbackPaging::Request>(&MessagesModel::getMessagesWithIndex),
        std::vector<double> { 15, 50 }, true);
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_tableHeaderView;
    std::shared_ptr<ui::TextView> m_feedBackTextView;
    std::shared_ptr<ui::TextView> m_backTextView;
    std::shared_ptr<ui::AttributedLabel> m_remainTextLable;
    std::shared_ptr<ui::Button> m_feedBackButton;
    std::shared_ptr<PullDownRefresh> m_header;
    std::shared_ptr<ui::ProgressHUD> m_hud;
};
