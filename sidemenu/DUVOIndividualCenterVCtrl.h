// DUVOIndividualCenterVCtrl is the my-account page: the profile, recharge and
// purchase records, automatic purchase, restoring purchases, the about page
// and the login or account switch. Its login text is fixed when it loads.
#pragma once

#include "platform/foundation/Settings.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <string>
#include <vector>

// One row of the account lists: icon, title, a note, a red dot, and for the
// last section the login or switch text alone. setRow() hides the note and
// the dot; setBadges() shows them.
class DUVOBookMineCell : public ui::TableViewCell {
public:
    explicit DUVOBookMineCell(const std::string& reuseIdentifier);
    static std::shared_ptr<DUVOBookMineCell> make(const std::string& reuseIdentifier);
    void setRow(const std::string& icon, const std::string& title);
    void setLoginRow(const std::string& text);
    void setBadges(bool coin, bool redDot);
    std::shared_ptr<ui::Label> cellTitle() const { return m_title; }
    std::shared_ptr<ui::Label> coinLabel() const { return m_coin; }
    std::shared_ptr<ui::ImageView> redDotImgV() const { return m_redDot; }
    std::shared_ptr<ui::Label> loginOrChangeLabel() const { return m_loginOrChange; }
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_coin;
    std::shared_ptr<ui::ImageView> m_redDot;
    std::shared_ptr<ui::Label> m_loginOrChange;
};

class DUVOIndividualCenterVCtrl : public DUVOVCtrl,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "我的帐号";
    static constexpr const char* kRestoring = "正在恢复,请稍后...";
    static constexpr const char* kNoOrders = "未检测到您有需要恢复的购买项目";
    static constexpr const char* kResubmitted = "现已重新提交，请耐心等待";
    static constexpr const char* kTimedOut = "您的恢复购买请求超时，请重试或联系客服QQ：";
    // The support contact named in the time-out alert.
    static constexpr foundation::Setting kSupportQQSetting { "support_qq", "800100200" };

    DUVOIndividualCenterVCtrl() { setHidesBottomBarWhenPushed(true); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    const std::string& loginOrChangeStr() const { return m_loginOrChangeStr; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    void toSelectLogin();
    void toResoreBuyRecord();
    // What the restore's outcome tells the user.
    static std::string restoreMessage(bool allAccepted, bool hadOrders);

    int numberOfSections(ui::TableView&) override { return 3; }
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 43; }
    double heightForHeader(ui::TableView&, int) override { return 0.01; }
    double heightForFooter(ui::TableView&, int) override { return 1; }
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;

private:
    void push(const std::shared_ptr<ui::ViewController>& page);

    std::vector<std::vector<std::string>> m_dataArray;
    std::string m_loginOrChangeStr;
    std::shared_ptr<ui::TableView> m_tableView;
};
