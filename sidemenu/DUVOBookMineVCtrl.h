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
#include "sidemenu/AccountList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DUVOBookMineVCtrl : public RCBaseViewController, public AccountListTable {
public:
    static constexpr const char* kBalanceMarkup = "余额：<icon>%ld</icon> 阅读币";
    static constexpr const char* kAnonymousAvatar = "mycenter_icon_userpic";
    static constexpr const char* kAvatarPlaceholder = "sidebar_mine_pho";
    // Where avatars are served: "<host>/member/avatar/<folder>/<pass id>_big.jpg".
    static constexpr foundation::Setting kAvatarHostSetting { "avatar_host", "http://127.0.0.1:8361" };
    static constexpr double kHeaderHeight = 170;

    DUVOBookMineVCtrl() { setPrefersNavigationBarHidden(true); }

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

    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;

    std::shared_ptr<ui::ImageView> iconImgv() const { return m_iconImgv; }
    std::shared_ptr<ui::Button> checkInBtn() const { return m_checkInBtn; }
    std::shared_ptr<ui::AttributedLabel> balanceLabel() const { return m_balanceLabel; }
    std::shared_ptr<ui::Label> nickName() const { return m_nickName; }

private:
    std::weak_ptr<DUVOBookMineVCtrl> weakSelf();
    void buildHeader();

    std::shared_ptr<ui::View> m_header;
    std::shared_ptr<ui::ImageView> m_iconImgv;
    std::shared_ptr<ui::Button> m_checkInBtn;
    std::shared_ptr<ui::AttributedLabel> m_balanceLabel;
    std::shared_ptr<ui::Label> m_nickName;
    foundation::Observation m_loginObserver;
    foundation::Observation m_userObserver;
};
