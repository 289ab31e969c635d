// DUVOBookMineVCtrl is the user-centre page: a header with the avatar, the
// nickname, the coin balance and the sign-in button above the account list
// (recharge, records, automatic purchase, the novice reward, feedback, about,
// and the login or account switch through the app's own login pages). It
// follows the session's user on every appearance and after each login; the
// login row's count is fixed when it loads. No bar: the page is full screen.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DUVOBookMineVCtrl : public RCBaseViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
public:
    static constexpr const char* kBalanceMarkup = "余额：<icon>%ld</icon> 阅读币";
    static constexpr const char* kAnonymousAvatar = "mycenter_icon_userpic";
    static constexpr const char* kAvatarPlaceholder = "sidebar_mine_pho";
    // Where avatars are served: "<host>/member/avatar/<folder>/<pass id>_big.jpg".
    static constexpr foundation::Setting kAvatarHostSetting { "avatar_host", "http://127.0.0.1:8361" };
    static constexpr double kHeaderHeight = 170;

    DUVOBookMineVCtrl() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The header from the current user.
    void setUserValue();
    void editProfile();
    void loginAction();
    void signInAction();
    void loginSuccess();
    // The avatar's address for a pass id: the folder is (pass id + 2999) / 3000.
    static std::string avatarURL(std::int64_t passid);

    int numberOfSections(ui::TableView&) override { return static_cast<int>(m_dataArray.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 43; }
    double heightForHeader(ui::TableView&, int) override { return 0.01; }
    double heightForFooter(ui::TableView&, int) override { return 1; }
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::ImageView> iconImgv() const { return m_iconImgv; }
    std::shared_ptr<ui::Button> checkInBtn() const { return m_checkInBtn; }
    std::shared_ptr<ui::AttributedLabel> balanceLabel() const { return m_balanceLabel; }
    std::shared_ptr<ui::Label> nickName() const { return m_nickName; }

private:
    std::weak_ptr<DUVOBookMineVCtrl> weakSelf();
    void buildHeader();
    void push(const std::shared_ptr<ui::ViewController>& page, bool animated = true);

    std::vector<std::vector<std::string>> m_dataArray;
    std::shared_ptr<ui::View> m_header;
    std::shared_ptr<ui::ImageView> m_iconImgv;
    std::shared_ptr<ui::Button> m_checkInBtn;
    std::shared_ptr<ui::AttributedLabel> m_balanceLabel;
    std::shared_ptr<ui::Label> m_nickName;
    std::shared_ptr<ui::TableView> m_tableView;
    foundation::Observation m_loginObserver;
};
