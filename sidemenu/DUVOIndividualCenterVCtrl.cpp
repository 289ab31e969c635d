/*
 * Shows the account page: profile, purchase records, purchase recovery and the login row, plus the
 * cell that draws them. One cell class serves two looks, an ordinary row with icon and badges or a
 * centred login text, and each setter undoes the other so that cells can be reused. A tap is
 * turned into a number from section and row, which either opens a page, starts the login or starts
 * the recovery. Row order is therefore shared between the table data and didSelectRow(), and both
 * must change together.
 */
#include "sidemenu/DUVOIndividualCenterVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/Settings.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "sidemenu/SideMenuLinks.h"
#include "sidemenu/SideMenuPages.h"
#include "stats/CountedEvent.h"

#include <algorithm>

namespace {

// The second section names two rows; its other two slots hold default values because both sections
// share one array size. The position of an entry decides its tap: section 1, row 0 is key 10 in
// didSelectRow().
const accountlist::Row kAccountRows[2][4] = {
    { { "mycenter_icon_feedback", "编辑资料" }, { "mycenter_icon_recharge_record", "充值记录" },
        { "mycenter_icon_buy_record", "购买记录" }, { "mycenter_icon_buy", "自动购买" } },
    { { "mine_list_recharge_recover_icon", "恢复购买项目" }, { "mycenter_icon_about", "关于墨川" } },
};

} // namespace

DUVOBookMineCell::DUVOBookMineCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

std::shared_ptr<DUVOBookMineCell> DUVOBookMineCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<DUVOBookMineCell>(reuseIdentifier);
    cell->build();
    cell->m_icon = std::make_shared<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->m_title = std::make_shared<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::rgb(51, 51, 51));
    cell->m_coin = std::make_shared<ui::Label>();
    cell->m_coin->setText("送阅读币");
    cell->m_coin->setFont(ui::Font::systemFont(12));
    cell->m_coin->setTextColor(ui::Color::rgb(255, 128, 0));
    // Both badges start hidden and appear through setBadges().
    cell->m_coin->setHidden(true);
    cell->m_redDot = std::make_shared<ui::ImageView>(ui::Image::named("sidebar_reminder_dot"));
    cell->m_redDot->setHidden(true);
    cell->m_loginOrChange = std::make_shared<ui::Label>();
    cell->m_loginOrChange->setFont(ui::Font::systemFont(15));
    cell->m_loginOrChange->setTextColor(ui::Color::rgb(255, 100, 16));
    cell->m_loginOrChange->setTextAlignment(ui::TextAlignment::Center);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_icon, cell->m_title, cell->m_coin, cell->m_redDot, cell->m_loginOrChange })
        cell->contentView()->addSubview(view);
    cell->setSelectedBackgroundColor(ui::Color::white(245.0 / 255));
    return cell;
}

// Sets the visibility of every part, as the cell may last have been the login row. It also clears
// both badges, so setBadges() has to be called after it, not before.
void DUVOBookMineCell::setRow(const std::string& icon, const std::string& title)
{
    m_icon->setImage(ui::Image::named(icon));
    m_title->setText(title);
    m_icon->setHidden(false);
    m_title->setHidden(false);
    m_loginOrChange->setHidden(true);
    setBadges(false, false);
    setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
}

void DUVOBookMineCell::setBadges(bool coin, bool redDot)
{
    m_coin->setHidden(!coin);
    m_redDot->setHidden(!redDot);
    // The dot's place depends on whether the coin text is visible, so a change of badges needs a
    // new layout.
    setNeedsLayout();
}

// The counterpart of setRow(): hides icon, title and badges and drops the arrow, leaving the
// centred text alone.
void DUVOBookMineCell::setLoginRow(const std::string& text)
{
    m_loginOrChange->setText(text);
    m_icon->setHidden(true);
    m_title->setHidden(true);
    setBadges(false, false);
    m_loginOrChange->setHidden(false);
    setAccessoryType(ui::TableViewCellAccessory::None);
}

// Places the parts from left to right, each after the measured width of the one before.
void DUVOBookMineCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    m_icon->setFrame({ 15, (bounds.height() - 22) / 2, 22, 22 });
    // A long title is held to the row's width less 60, which is 315 in a row of 375.
    const double titleWidth = std::min(bounds.width() - 60, m_title->sizeThatFits(bounds.size).width);
    m_title->setFrame({ 50, 0, titleWidth, bounds.height() });
    const double coinWidth = m_coin->sizeThatFits(bounds.size).width;
    m_coin->setFrame({ 58 + titleWidth, 0, coinWidth, bounds.height() });
    // With a title 60 wide the coin text starts at 118. If it is visible and also 60 wide, the dot
    // sits at 118 + 60 + 6 = 184; if it is hidden, the dot moves up to 118.
    const double dotX = 58 + titleWidth + (m_coin->isHidden() ? 0 : coinWidth + 6);
    m_redDot->setFrame({ dotX, bounds.height() / 2 - 10, 8, 8 });
    m_loginOrChange->setFrame({ 0, 0, bounds.width(), bounds.height() });
}

void DUVOIndividualCenterVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    view()->setBackgroundColor(ui::Color::rgb(240, 240, 240));
    // Sections of four, two and one rows, which give the keys 0 to 3, 10 to 11, and 20 on a tap.
    m_dataArray = { { "编辑资料", "充值记录", "购买记录", "自动购买" }, { "恢复购买项目", "关于kavo墨川" },
        { "登录帐号" } };
    // Chosen before the table is built, because cellForRow() passes this text on for the login
    // row.
    m_loginOrChangeStr = accountlist::isAnonymous() ? "登录帐号" : "切换帐号";
    buildTable(shared_from_this(), view()->bounds());
}

void DUVOIndividualCenterVCtrl::viewWillAppear(bool animated)
{
    DUVOVCtrl::viewWillAppear(animated);
    std::weak_ptr<DUVOIndividualCenterVCtrl> weak
        = std::static_pointer_cast<DUVOIndividualCenterVCtrl>(shared_from_this());
    // The back action holds the page weakly, so the navigation item does not keep the page alive.
    NavigationLook::setNavigationDeruRavaStyle(*this, weakCall(weak, &DUVOIndividualCenterVCtrl::back));
}

void DUVOIndividualCenterVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    // A layout pass can come before the table exists.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

std::shared_ptr<ui::TableViewCell> DUVOIndividualCenterVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    return rowCell(table, indexPath, kAccountRows, m_loginOrChangeStr);
}

void DUVOIndividualCenterVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    // Section 1, row 1 gives 11. The keys stay distinct as long as a section has at most ten rows.
    const int key = indexPath.section * 10 + indexPath.row;
    switch (key) {
    case 0:
        // An anonymous user has to log in first, so the profile row leads to the login instead of
        // the editor.
        if (accountlist::isAnonymous()) {
            toSelectLogin();
        } else {
            stats::countEvent("my_editinformation");
            accountlist::push(*this, SideMenuPages::makeEditProfile());
        }
        break;
    case 1:
    // The three record rows share one call, and the row number picks the page.
    case 2:
    case 3:
        accountlist::push(*this, accountlist::recordPage(indexPath.row));
        break;
    case 10:
        services::Analytics::event("my_buyrecover");
        toResoreBuyRecord();
        break;
    case 11:
        accountlist::push(*this, accountlist::aboutPage());
        break;
    case 20:
        toSelectLogin();
        break;
    default:
        break;
    }
}

// Reached from the login row and from the profile row of an anonymous user; both are counted as
// the same event.
void DUVOIndividualCenterVCtrl::toSelectLogin()
{
    stats::countEvent("my_switchaccount");
    // Set before the login starts, so that the flow finds the pushed style in place.
    DUVOApplication::sharedApplication().setSelectLoginStyle(DUVOApplication::SelectLoginPushed);
    auto self = std::static_pointer_cast<ui::ViewController>(shared_from_this());
    // The navigation controller comes as a raw pointer while the login takes a shared one, so
    // ownership is recovered from the object itself. Outside a navigation controller, null is
    // passed.
    auto nav = navigationController()
        ? std::dynamic_pointer_cast<ui::NavigationController>(navigationController()->shared_from_this())
        : nullptr;
    LoginModuleAction::sharedAction().loginOrRegisterWithBaseNavigationController(
        nav, self, true, [](bool) {});
}

// Having no orders is tested first and wins even when allAccepted is true. Otherwise the result is
// either the resubmitted text or the timeout text with the support contact from the settings
// appended.
std::string DUVOIndividualCenterVCtrl::restoreMessage(bool allAccepted, bool hadOrders)
{
    if (!hadOrders)
        return kNoOrders;
    if (allAccepted)
        return kResubmitted;
    return kTimedOut + foundation::Settings::shared().string(kSupportQQSetting);
}

void DUVOIndividualCenterVCtrl::toResoreBuyRecord()
{
    auto& restore = SideMenuLinks::shared().restorePurchases;
    // The recovery is a function installed from elsewhere; while none is set, the tap ends with a
    // notice and no indicator is put up.
    if (!restore) {
        SideMenuLinks::notBuilt("恢复购买");
        return;
    }
    auto hud = ui::ProgressHUD::addTo(*view());
    APNotificationCenter::showHUD(kRestoring, *view(), hud);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The callback owns the indicator but holds the page weakly: the indicator is taken down in
    // either case, and the alert appears only if the page still exists.
    restore([weak, hud](bool allAccepted, bool hadOrders) {
        hud->hide(true);
        auto self = weak.lock();
        if (!self)
            return;
        auto alert = ui::AlertController::make("提示", restoreMessage(allAccepted, hadOrders));
        alert->addAction({ "确定", ui::AlertActionStyle::Default, nullptr });
        self->presentViewController(alert, true);
    });
}
