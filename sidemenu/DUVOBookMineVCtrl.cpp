/*
 * Shows the current user in a header and routes the taps on the header and on the table below it
 * to other pages. viewDidLoad builds the header and the table first and registers the two
 * notification observers last, so their callbacks find the views in place. setUserValue is the
 * single path from the user record to the header, run on appearance, after a login and when the
 * record changes. The anonymous state is asked for afresh wherever it matters, and it decides the
 * avatar, the login row's title and where an avatar tap leads.
 */
#include "sidemenu/DUVOBookMineVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountPageLinks.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shellui/WeakCall.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/MarkupText.h"
#include "sidemenu/RemoteImage.h"
#include "sidemenu/SideMenuLinks.h"
#include "sidemenu/SideMenuPages.h"
#include "stats/CountedEvent.h"

namespace {

// Icon and title of the rows in the first two sections. The null pair only pads the second
// section, which has three rows, to the array's width of four. The login row is not here because
// its title depends on the session; cellForRow passes it to rowCell separately.
const accountlist::Row kMineRows[2][4] = {
    { { "mycenter_icon_recharge", "充值" }, { "mycenter_icon_recharge_record", "充值记录" },
        { "mycenter_icon_buy_record", "购买记录" }, { "mycenter_icon_buy", "自动购买" } },
    { { "mycenter_icon_newbie", "新手奖励" }, { "mycenter_icon_feedback", "问题反馈" },
        { "mycenter_icon_about", "关于墨川" }, { nullptr, nullptr } },
};

// The result can be null, so callers test it before reading a field.
std::shared_ptr<User> mineUser() { return DUVOApplication::sharedApplication().user(); }

} // namespace

// Callbacks take this weak pointer so that they don't keep the page alive. It needs a page already
// owned by a shared_ptr, so it can't be called from the constructor.
std::weak_ptr<DUVOBookMineVCtrl> DUVOBookMineVCtrl::weakSelf()
{
    return std::static_pointer_cast<DUVOBookMineVCtrl>(shared_from_this());
}

std::string DUVOBookMineVCtrl::avatarURL(std::int64_t passid)
{
    // Integer division rounded up, which puts 3000 ids in a folder: ids 1 to 3000 give folder 1,
    // and 3001 gives 6000 / 3000 = 2. Id 0 gives folder 0.
    const std::int64_t folder = (passid + 2999) / 3000;
    return foundation::Settings::shared().string(kAvatarHostSetting) + "/member/avatar/"
        + std::to_string(folder) + "/" + std::to_string(passid) + "_big.jpg";
}

void DUVOBookMineVCtrl::viewDidLoad()
{
    RCBaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(240, 240, 240));
    buildHeader();
    // One inner list per section. The last title is picked once, at load, while cellForRow picks
    // its own on each call; both variants are a single row, so the table's shape is the same after
    // a login.
    m_dataArray
        = { { "充值", "充值记录", "购买记录", "自动购买" }, { "新手奖励", "问题反馈", "关于kavo墨川" },
              { accountlist::isAnonymous() ? "登录帐号" : "切换帐号" } };
    buildTable(shared_from_this(), {});

    auto weak = weakSelf();
    m_loginObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        LoginModuleAction::kLoginSuccessNotification, weakCall(weak, &DUVOBookMineVCtrl::loginSuccess));
    // The balance and the sign-in state follow the record.
    m_userObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOApplication::kUserDidChangeNotification, weakCall(weak, &DUVOBookMineVCtrl::setUserValue));
}

void DUVOBookMineVCtrl::buildHeader()
{
    m_header = std::make_shared<ui::View>();
    m_header->setBackgroundColor(ui::Color::rgb(58, 58, 58));
    view()->addSubview(m_header);

    m_iconImgv = std::make_shared<ui::ImageView>(ui::Image::named(kAnonymousAvatar));
    m_iconImgv->setFrame({ 20, 54, 72, 72 });
    // Half of the 72-point side, which makes the picture a circle.
    m_iconImgv->setCornerRadius(36);
    m_iconImgv->setClipsToBounds(true);
    // The picture has to accept touches for the tap recognizer below to fire.
    m_iconImgv->setUserInteractionEnabled(true);
    auto weak = weakSelf();
    auto tap = std::make_shared<ui::TapGestureRecognizer>(weakCall(weak, &DUVOBookMineVCtrl::editProfile));
    m_iconImgv->addGestureRecognizer(tap);
    m_header->addSubview(m_iconImgv);

    m_nickName = std::make_shared<ui::Label>();
    m_nickName->setFont(ui::Font::systemFont(18));
    m_nickName->setTextColor(ui::Color::white(1));
    m_header->addSubview(m_nickName);

    m_balanceLabel = std::make_shared<ui::AttributedLabel>();
    m_balanceLabel->setFont(ui::Font::systemFont(14));
    m_balanceLabel->setTextColor(ui::Color::rgb(220, 220, 220));
    m_header->addSubview(m_balanceLabel);

    m_checkInBtn = ui::Button::make();
    m_checkInBtn->setCornerRadius(2);
    m_checkInBtn->setBorderWidth(1);
    m_checkInBtn->setBorderColor(ui::Color::rgb(215, 235, 255));
    m_checkInBtn->setClipsToBounds(true);
    m_checkInBtn->setTitleColor(ui::Color::rgb(215, 235, 255), ui::ControlStateNormal);
    m_checkInBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    m_checkInBtn->addTarget(weak, &DUVOBookMineVCtrl::signInAction, ui::ControlEventTouchUpInside);
    m_header->addSubview(m_checkInBtn);
}

void DUVOBookMineVCtrl::viewWillAppear(bool animated)
{
    RCBaseViewController::viewWillAppear(animated);
    // The session may have changed while another page was on top, so the header is refilled and
    // the rows are reloaded for their badges and the login title.
    setUserValue();
    m_tableView->reloadData();
}

void DUVOBookMineVCtrl::viewDidLayoutSubviews()
{
    RCBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    m_header->setFrame({ 0, 0, bounds.width(), kHeaderHeight });
    // The text starts at 108 and ends at width - 92, which leaves 7 points before the button at
    // width - 85. With a width of 375 the label ends at 283 and the button starts at 290.
    m_nickName->setFrame({ 108, 60, bounds.width() - 200, 26 });
    m_balanceLabel->setFrame({ 108, 92, bounds.width() - 200, 22 });
    m_checkInBtn->setFrame({ bounds.width() - 85, 74, 65, 30 });
    m_tableView->setFrame({ 0, kHeaderHeight, bounds.width(), bounds.height() - kHeaderHeight });
}

void DUVOBookMineVCtrl::setUserValue()
{
    auto user = mineUser();
    // Without a user a default record is shown, so the lines below need no null checks.
    const User shown = user ? *user : User();
    m_checkInBtn->setTitle(shown.checkin == 1 ? "已签到" : "签到", ui::ControlStateNormal);
    m_nickName->setText(shown.nickname.value_or(""));
    std::string balance = kBalanceMarkup;
    // The number goes in before the markup is applied, so it takes the look of the icon tag around
    // it: a total of 120 gives "<icon>120</icon>". kBalanceMarkup must keep its "%ld", because
    // replace throws when find returns npos.
    balance.replace(balance.find("%ld"), 3, std::to_string(shown.currency_total));
    markup::apply(*m_balanceLabel, balance);
    // An anonymous session passes an empty address and its own picture; a signed-in one passes the
    // address built from its pass id, with a different picture as the placeholder.
    if (accountlist::isAnonymous())
        remoteimage::load(m_iconImgv, "", kAnonymousAvatar);
    else
        remoteimage::load(m_iconImgv, avatarURL(shown.passid), kAvatarPlaceholder);
}

void DUVOBookMineVCtrl::loginSuccess()
{
    setUserValue();
    // The login row is in the last section, so the list may be scrolled down when the login ends;
    // this brings it back to the top.
    m_tableView->setContentOffset({ 0, m_tableView->minimumOffset().y }, true);
    m_tableView->reloadData();
}

// The avatar tap: a signed-in user gets the profile page, an anonymous one is sent to log in.
void DUVOBookMineVCtrl::editProfile()
{
    if (!accountlist::isAnonymous()) {
        accountlist::push(*this, SideMenuPages::makeEditProfile());
        return;
    }
    loginAction();
}

void DUVOBookMineVCtrl::loginAction()
{
    m_tableView->reloadData();
    // The style is application-wide state, so it is set before the login page is created. The
    // account switch row does the same.
    DUVOApplication::sharedApplication().setSelectLoginStyle(DUVOApplication::SelectLoginPushed);
    accountlist::push(*this, SideMenuLinks::open(AccountPageLinks::shared().makeLogin, "登录"), false);
}

void DUVOBookMineVCtrl::signInAction()
{
    accountlist::push(*this, SideMenuLinks::open(SideMenuLinks::shared().makeSignIn, "签到"));
}

std::shared_ptr<ui::TableViewCell> DUVOBookMineVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    // The title is worked out on each call, so a reload is enough to turn the login row into the
    // switch row. Only the second section goes on to the badges.
    auto cell = rowCell(table, indexPath, kMineRows, accountlist::isAnonymous() ? "登录帐号" : "切换帐号");
    if (!cell || indexPath.section != 1)
        return cell;
    auto user = mineUser();
    // The reward row sets both badge flags from one counter, while the feedback row sets only the
    // second, from the message count. Without a user all of them are false.
    if (indexPath.row == 0)
        cell->setBadges(user && user->propmt >= 1, user && user->propmt >= 1);
    else if (indexPath.row == 1)
        cell->setBadges(false, user && user->message >= 1);
    return cell;
}

void DUVOBookMineVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    auto& links = SideMenuLinks::shared();
    // Section and row are folded into one number: section 1, row 2 is 12, the about page. This
    // stays unambiguous while a section has at most ten rows.
    switch (indexPath.section * 10 + indexPath.row) {
    case 0:
        // Set before the recharge page is opened, since the style is held by the application and
        // not passed to the page.
        DUVOApplication::sharedApplication().setRechargeStyle(0);
        accountlist::push(*this, SideMenuLinks::open(links.makeRecharge, "充值"));
        break;
    // The three record rows share one call; recordPage gets the row number, 1 to 3, to tell them
    // apart.
    case 1:
    case 2:
    case 3:
        accountlist::push(*this, accountlist::recordPage(indexPath.row));
        break;
    case 10:
        accountlist::push(*this, SideMenuLinks::open(links.makeNoviceAward, "新手奖励"));
        break;
    case 11:
        accountlist::push(*this, SideMenuPages::makeFeedback());
        break;
    case 12:
        accountlist::push(*this, accountlist::aboutPage());
        break;
    case 20:
        stats::countEvent("my_switchaccount");
        DUVOApplication::sharedApplication().setSelectLoginStyle(DUVOApplication::SelectLoginPushed);
        accountlist::push(*this, SideMenuLinks::open(AccountPageLinks::shared().makeSelectLogin, "登录"));
        break;
    default:
        break;
    }
}
