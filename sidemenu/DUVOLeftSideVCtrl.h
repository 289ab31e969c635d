// DUVOLeftSideVCtrl is the left menu of the side-menu container: a header
// with the user's avatar, nickname, balance and VIP state, the shortcuts
// (recharge, sign-in, cloud shelf, Wi-Fi transfer, my account, login) and the
// menu rows (DUVOLeftSideManager). Every page it opens is pushed on the
// window's root navigation controller, over the menu and the tabs. The header
// follows the session's user record and its change notification, and asks the
// book service for the balance on every appearance; the rows follow the store
// on every appearance and the book service once per launch.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "sidemenu/DUVOLeftSideManager.h"

#include <memory>
#include <string>
#include <vector>

class PhoneBinding;

class DUVOLeftSideVCtrl : public DUVOBaseVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kAvatarPlaceholder = "sidebar_mine_pho";
    static constexpr const char* kBalanceMarkup = "余额：<icon>%ld</icon> 阅读币";

    DUVOLeftSideVCtrl();
    ~DUVOLeftSideVCtrl() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Header and rows.
    void setUserData();
    void updateUserCurrency();
    void setupLeftSideMenu();
    void updateCellInfo();
    DUVOLeftSideManager::Rows getFilteredCellInfoArray(const DUVOLeftSideManager::Rows& rows) const;
    bool isAnyReminder() const;
    // Whether a row shows its red dot.
    bool showsReminder(const DUVOLeftSideCellModel& row) const;
    void onTapCellWithModel(DUVOLeftSideCellModel row);

    // Actions; `sender` false pushes without animation where the menu says so.
    void buyVip();
    void signInAction(bool sender);
    void rechargeAction(bool sender);
    void cloudBookshelf(bool sender);
    void wifiTransfer(bool sender);
    void individualCenterAction(bool sender);
    void loginAction(bool sender);
    void bindingPhoneNumber();
    void gotoRecentRead();
    void gotoFeedbackAction();
    void gotoFreeList();
    void rechargeRecord();
    void editProfile();
    void gotoNoviceAward(bool animated);
    void loadSuccessWebView();

    // Onto the window's root navigation controller (the page's own stack without one).
    void pushVCtrl(const std::shared_ptr<ui::ViewController>& page, bool animated);

    DUVOLeftSideManager& leftSideManager() { return *m_manager; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::ImageView> avatarImgv() const { return m_avatar; }
    std::shared_ptr<ui::Label> nameLabel() const { return m_name; }
    std::shared_ptr<ui::AttributedLabel> coinLabel() const { return m_coin; }
    std::shared_ptr<ui::Button> loginBtn() const { return m_loginBtn; }
    std::shared_ptr<ui::ImageView> reminderImgv() const { return m_reminder; }
    std::shared_ptr<ui::Label> vipDescription() const { return m_vipDescription; }
    std::shared_ptr<ui::View> vipStatusView() const { return m_vipStatusView; }
    std::shared_ptr<ui::Button> buyVipButton() const { return m_buyVip; }

    // Table.
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;

private:
    void buildHeader();
    std::shared_ptr<ui::Button> shortcut(
        const char* title, const char* image, void (DUVOLeftSideVCtrl::*action)(bool));
    void openNative(const DUVOLeftSideCellModel& row);
    void open(const DUVOLeftSideCellModel& row);
    void clearRemind(DUVOLeftSideCellModel row);
    void refreshVipBlock();
    // The header follows every change of the user record, shown or not.
    void observeUser();
    std::weak_ptr<DUVOLeftSideVCtrl> weakSelf();
    // A binding's answer, the user still on its screen or not: the number is
    // kept, the screen (`screen`, null once left) closes, the reward page opens.
    void bondSucceeded(const std::string& result, const std::shared_ptr<ui::ViewController>& screen);

    std::shared_ptr<DUVOLeftSideManager> m_manager;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_header;
    std::shared_ptr<ui::ImageView> m_avatar;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::AttributedLabel> m_coin;
    std::shared_ptr<ui::Button> m_loginBtn;
    std::shared_ptr<ui::Button> m_mineBtn;
    std::vector<std::shared_ptr<ui::Button>> m_shortcuts;
    std::shared_ptr<ui::ImageView> m_reminder;
    std::shared_ptr<ui::View> m_vipStatusView;
    std::shared_ptr<ui::ImageView> m_vipIcon;
    std::shared_ptr<ui::Label> m_vipDescription;
    std::shared_ptr<ui::Button> m_buyVip;
    // One per binding screen opened: a late reply knows whether its own
    // screen is still in a stack.
    std::vector<std::shared_ptr<PhoneBinding>> m_bindings;
    foundation::Observation m_userObservation;
    double m_tableTop = 250;
    bool m_requestedMenu = false;
};
