/*
 * Shows the side menu: a header with the user, VIP state and shortcuts, above a table of the
 * manager's rows. The header is refilled by setUserData(), on each appearance and whenever the
 * user-change notification comes. The rows are read from the store, filtered for the user and
 * handed to the manager, whose observer reloads the table; a service reply takes the same way
 * through the manager. Taps end in pushVCtrl(), some of them after a login. Callbacks hold the
 * controller weakly, as they can outlive it.
 */
#include "sidemenu/DUVOLeftSideVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/QENUserInfo.h"
#include "account/session/LoginModuleAction.h"
#include "account/session/UserCurrencyRequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "shellui/WeakCall.h"
#include "sidemenu/DUVOLeftSideCell.h"
#include "sidemenu/MarkupText.h"
#include "sidemenu/PhoneBinding.h"
#include "sidemenu/RemoteImage.h"
#include "sidemenu/SideMenuLinks.h"
#include "sidemenu/SideMenuPages.h"
#include "sidemenu/VipStatusBlock.h"
#include "stats/CountedEvent.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

std::shared_ptr<User> currentUser() { return DUVOApplication::sharedApplication().user(); }

// The markup must contain "%ld", since replace() throws when find() comes back empty-handed. With
// 200 coins those three characters become "200" and the tags around them stay.
std::string formatBalance(std::int64_t coins)
{
    std::string text = DUVOLeftSideVCtrl::kBalanceMarkup;
    text.replace(text.find("%ld"), 3, std::to_string(coins));
    return text;
}

} // namespace

DUVOLeftSideVCtrl::DUVOLeftSideVCtrl()
    : m_manager(std::make_shared<DUVOLeftSideManager>())
{
    setPrefersNavigationBarHidden(true);
}

// Others may still hold the manager, so it must stop calling an observer whose menu is gone.
DUVOLeftSideVCtrl::~DUVOLeftSideVCtrl() { m_manager->setObserver(nullptr); }

// Needs a shared_ptr that already owns the controller, so it can't be used in the constructor; the
// wiring therefore waits for viewDidLoad().
std::weak_ptr<DUVOLeftSideVCtrl> DUVOLeftSideVCtrl::weakSelf()
{
    return std::static_pointer_cast<DUVOLeftSideVCtrl>(shared_from_this());
}

void DUVOLeftSideVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::clear());
    if (auto nav = navigationController()) {
        // The container's background picture shows through the menu.
        nav->view()->setBackgroundColor(ui::Color::clear());
    }
    // The header comes before setupLeftSideMenu() and observeUser(), so the views exist before any
    // callback can fill them.
    buildHeader();
    m_tableView = std::make_shared<ui::TableView>(ui::Rect {}, ui::TableViewStyle::Plain);
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setShowsSeparators(false);
    m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
    auto header = std::make_shared<ui::View>(ui::Rect { 0, 0, view()->bounds().width(), 17 });
    header->setBackgroundColor(ui::Color::clear());
    m_tableView->setTableHeaderView(header);
    // cellForRow() dequeues by this identifier and casts to DUVOLeftSideCell, so the factory must
    // go on making that type.
    m_tableView->registerCell(
        DUVOLeftSideCell::kIdentifier, [](const std::string& id) { return DUVOLeftSideCell::make(id); });
    // These pointers share the controller's ownership count but point at its data source and
    // delegate bases, so no second owner is created for the same object.
    auto self = std::static_pointer_cast<DUVOLeftSideVCtrl>(shared_from_this());
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);
    // Runs after the table has its data source, because the rows set here lead to a reload.
    setupLeftSideMenu();
    observeUser();
}

// Builds the header once, with the texts of a visitor; setUserData() puts the real values in
// later. m_header has to exist first, as shortcut() adds its button to it.
void DUVOLeftSideVCtrl::buildHeader()
{
    m_header = std::make_shared<ui::View>();
    view()->addSubview(m_header);
    m_avatar = std::make_shared<ui::ImageView>(ui::Image::named(kAvatarPlaceholder));
    // Half of the 50 point side, which together with the clipping makes the picture round.
    m_avatar->setCornerRadius(25);
    m_avatar->setClipsToBounds(true);
    m_avatar->setFrame({ 20, 50, 50, 50 });
    m_header->addSubview(m_avatar);

    m_name = std::make_shared<ui::Label>();
    m_name->setFont(ui::Font::systemFont(18));
    m_name->setTextColor(ui::Color::white(1));
    m_name->setFrame({ 82, 52, 155, 24 });
    m_header->addSubview(m_name);

    m_coin = std::make_shared<ui::AttributedLabel>();
    m_coin->setFont(ui::Font::systemFont(13));
    m_coin->setTextColor(ui::Color::rgb(220, 220, 220));
    m_coin->setFrame({ 82, 78, 110, 20 });
    m_header->addSubview(m_coin);

    auto weak = weakSelf();
    m_loginBtn = ui::Button::make({ 194, 77, 56, 22 });
    m_loginBtn->setTitle("登录", ui::ControlStateNormal);
    m_loginBtn->setTitleColor(ui::Color::rgb(255, 128, 0), ui::ControlStateNormal);
    m_loginBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    m_loginBtn->setBorderWidth(1);
    m_loginBtn->setBorderColor(ui::Color::rgb(255, 128, 0));
    m_loginBtn->setCornerRadius(3);
    m_loginBtn->addTarget(
        weak, [](DUVOLeftSideVCtrl& self) { self.loginAction(true); }, ui::ControlEventTouchUpInside);
    m_header->addSubview(m_loginBtn);

    // The block starts without touch handling and with its button hidden; refreshVipBlock() hands
    // both views to vipstatus::show() with the user's state.
    m_vipStatusView = std::make_shared<ui::View>(ui::Rect { 20, 112, 240, 24 });
    m_vipStatusView->setUserInteractionEnabled(false);
    m_vipIcon = std::make_shared<ui::ImageView>(ui::Image::named("sidebar_vip_icon_default"));
    m_vipIcon->setFrame({ 0, 4, 16, 16 });
    m_vipStatusView->addSubview(m_vipIcon);
    m_vipDescription = std::make_shared<ui::Label>();
    m_vipDescription->setFont(ui::Font::systemFont(12));
    // The fallback is the same grey: hex aa is 170.
    m_vipDescription->setTextColor(ui::Color::fromHex("#aaaaaa").value_or(ui::Color::rgb(170, 170, 170)));
    m_vipDescription->setFrame({ 22, 0, 146, 24 });
    m_vipDescription->setText("登录后可开通VIP");
    m_vipStatusView->addSubview(m_vipDescription);
    m_buyVip = ui::Button::make({ 172, 1, 64, 22 });
    m_buyVip->setTitle("开通VIP", ui::ControlStateNormal);
    m_buyVip->setTitleColor(ui::Color::rgb(255, 200, 90), ui::ControlStateNormal);
    m_buyVip->titleLabel()->setFont(ui::Font::systemFont(12));
    m_buyVip->setBorderWidth(1);
    m_buyVip->setBorderColor(ui::Color::rgb(255, 200, 90));
    m_buyVip->setCornerRadius(11);
    m_buyVip->setHidden(true);
    // The button and the whole block lead to the same action, so a tap beside the button opens the
    // VIP page too.
    m_buyVip->addTarget(weak, &DUVOLeftSideVCtrl::buyVip, ui::ControlEventTouchUpInside);
    m_vipStatusView->addSubview(m_buyVip);
    m_vipStatusView->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(weakCall(weak, &DUVOLeftSideVCtrl::buyVip)));
    m_header->addSubview(m_vipStatusView);

    m_shortcuts = { shortcut("充值", "sidebar_recharge_icon", &DUVOLeftSideVCtrl::rechargeAction),
        shortcut("签到", "sidebar_signin_icon", &DUVOLeftSideVCtrl::signInAction),
        shortcut("云书架", "sidebar_cloud_icon", &DUVOLeftSideVCtrl::cloudBookshelf),
        shortcut("WiFi传书", "sidebar_wifi_icon", &DUVOLeftSideVCtrl::wifiTransfer) };
    m_mineBtn = shortcut("我的", "sidebar_mine_icon", &DUVOLeftSideVCtrl::individualCenterAction);
    m_shortcuts.push_back(m_mineBtn);
    // Each button is 52 wide, so the five start at 6, 58, 110, 162 and 214 and end at 266.
    for (std::size_t i = 0; i < m_shortcuts.size(); ++i)
        m_shortcuts[i]->setFrame({ 6 + static_cast<double>(i) * 52, 150, 52, 60 });
    m_reminder = std::make_shared<ui::ImageView>(ui::Image::named("sidebar_reminder_dot"));
    // x = 6 + 52 + 38 = 96 is the upper right of the second button, sign-in. If the shortcuts
    // change order, the dot has to move as well. It is added after the buttons, so it lies above
    // them.
    m_reminder->setFrame({ 6 + 52 + 38, 152, 8, 8 });
    m_header->addSubview(m_reminder);
}

// Makes a button from an icon and a label and adds it to the header; the caller sets its place.
// The action gets true, which the page shortcuts pass on as "animated".
std::shared_ptr<ui::Button> DUVOLeftSideVCtrl::shortcut(
    const char* title, const char* image, void (DUVOLeftSideVCtrl::*action)(bool))
{
    auto button = ui::Button::make();
    auto icon = std::make_shared<ui::ImageView>(ui::Image::named(image));
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    icon->setFrame({ 12, 4, 28, 28 });
    // The icon and the label let touches through, or they would cover most of the button and take
    // its taps.
    icon->setUserInteractionEnabled(false);
    button->addSubview(icon);
    auto label = std::make_shared<ui::Label>();
    label->setText(title);
    label->setFont(ui::Font::systemFont(12));
    label->setTextColor(ui::Color::rgb(230, 230, 230));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFrame({ 0, 38, 52, 18 });
    label->setUserInteractionEnabled(false);
    button->addSubview(label);
    button->addTarget(
        weakSelf(), [action](DUVOLeftSideVCtrl& self) { (self.*action)(true); },
        ui::ControlEventTouchUpInside);
    m_header->addSubview(button);
    return button;
}

// The header's height and the table's top both come from m_tableTop, so the two always meet
// without a gap.
void DUVOLeftSideVCtrl::viewDidLayoutSubviews()
{
    DUVOBaseVCtrl::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    m_header->setFrame({ 0, 0, bounds.width(), m_tableTop });
    m_tableView->setFrame({ 0, m_tableTop, bounds.width(), bounds.height() - m_tableTop });
}

// Shows what is known at once and then asks for the balance; the answer reaches the header through
// the user notification.
void DUVOLeftSideVCtrl::viewWillAppear(bool animated)
{
    DUVOBaseVCtrl::viewWillAppear(animated);
    setUserData();
    updateUserCurrency();
    auto user = currentUser();
    // The table starts at 226 for a registered user and at 236 for an automatic account or no
    // user. The value has to be set before the layout is requested.
    m_tableTop = user && user->is_auto_register == 0 ? 226 : 236;
    view()->setNeedsLayout();
}

void DUVOLeftSideVCtrl::viewDidAppear(bool animated)
{
    DUVOBaseVCtrl::viewDidAppear(animated);
    // Reads the rows again, since the user, and with it the filter, may have changed while another
    // page was in front.
    updateCellInfo();
}

// Fills the header from the current user and reloads the table, as the rows' dots depend on the
// user too. Before viewDidLoad() there is no header, and the call does nothing.
void DUVOLeftSideVCtrl::setUserData()
{
    if (!m_header)
        return;
    auto user = currentUser();
    // A default User stands in when nobody is there, so the code below can read its members
    // without checks. Where having no user matters, `user` itself is tested.
    const User shown = user ? *user : User();
    const bool anonymous = !user || shown.is_auto_register != 0;
    // Hidden only for a user who is there and registered; the default User alone must not hide it.
    m_loginBtn->setHidden(shown.is_auto_register == 0 && user);
    // "游客" replaces a missing nickname only for visitors; a registered user without one gets an
    // empty name.
    m_name->setText(shown.nickname.value_or(anonymous ? "游客" : ""));
    markup::apply(*m_coin, formatBalance(shown.currency_total));
    // The sign-in dot shows until the user has checked in, and for an automatic account even after
    // that.
    m_reminder->setHidden(!(shown.checkin == 0 || shown.is_auto_register == 1));
    if (anonymous || !shown.avatarURL || shown.avatarURL->empty())
        remoteimage::load(m_avatar, "", kAvatarPlaceholder);
    else
        remoteimage::load(m_avatar, *shown.avatarURL, kAvatarPlaceholder);
    refreshVipBlock();
    if (m_tableView)
        m_tableView->reloadData();
}

// Also called alone after a login attempt. No user is passed as 1, the value of an automatic
// account, so both get the same block.
void DUVOLeftSideVCtrl::refreshVipBlock()
{
    auto user = currentUser();
    const User shown = user ? *user : User();
    vipstatus::show(shown.vip_status, *m_vipIcon, *m_vipDescription, *m_buyVip,
        user ? shown.is_auto_register : 1, shown.vip_expire_time, *m_vipStatusView);
    // Set after show(): a status other than 0 offers a renewal, 0 a first purchase.
    m_buyVip->setTitle(shown.vip_status != 0 ? "续费VIP" : "开通VIP", ui::ControlStateNormal);
}

void DUVOLeftSideVCtrl::updateUserCurrency()
{
    // The record announces the reply it takes; the header follows that.
    UserCurrencyRequest::send();
}

void DUVOLeftSideVCtrl::observeUser()
{
    auto weak = weakSelf();
    // m_userObservation keeps the registration in the controller. One call to setUserData() covers
    // a login, a switch of account and a new balance.
    m_userObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOApplication::kUserDidChangeNotification, weakCall(weak, &DUVOLeftSideVCtrl::setUserData));
}

void DUVOLeftSideVCtrl::setupLeftSideMenu()
{
    auto weak = weakSelf();
    // The manager belongs to the controller, so a shared pointer in its callbacks would be a
    // cycle. The reload is queued, not run inside the change of rows, so several changes in a row
    // are complete before the table reads them.
    m_manager->setObserver([weak] {
        foundation::Queue::main().async([weak] {
            if (auto self = weak.lock(); self && self->m_tableView)
                self->m_tableView->reloadData();
        });
    });
    m_manager->setRowFilter([weak](const DUVOLeftSideManager::Rows& rows) {
        auto self = weak.lock();
        // Without a controller there is no one to filter for, and the rows pass unchanged.
        return self ? self->getFilteredCellInfoArray(rows) : rows;
    });
    // The stored or built-in rows are shown first, so the menu is filled while the request runs or
    // if it fails.
    updateCellInfo();
    // One request for each controller; later appearances only read the store again.
    if (!m_requestedMenu) {
        m_requestedMenu = true;
        m_manager->requestMenuFromNet();
    }
}

// Reads, filters, sets the sync flag and publishes, in that order; the last step calls the
// observer and so reloads the table.
void DUVOLeftSideVCtrl::updateCellInfo()
{
    auto rows = getFilteredCellInfoArray(m_manager->readMenuInfo());
    DUVOLeftSideManager::initSyncRecentReadFlagWithModels(rows);
    m_manager->setCurrentCellInfos(std::move(rows));
}

DUVOLeftSideManager::Rows DUVOLeftSideVCtrl::getFilteredCellInfoArray(
    const DUVOLeftSideManager::Rows& rows) const
{
    auto user = currentUser();
    // Only a registered account without a phone reward loses the binding row. For example,
    // phone_reward 0 hides it, 200 keeps it, and an automatic account keeps it in both cases.
    const bool hide
        = DUVOApplication::sharedApplication().is_auto_register() == 0 && (!user || user->phone_reward == 0);
    if (!hide)
        return rows;
    DUVOLeftSideManager::Rows kept;
    for (const auto& row : rows) {
        if (row.linkValue() != DUVOLeftSideManager::LinkPhoneBinding)
            kept.push_back(row);
    }
    return kept;
}

// Tells whether the menu has any dot to announce, without needing its views. The user's own state
// is checked first, which spares reading the rows.
bool DUVOLeftSideVCtrl::isAnyReminder() const
{
    auto user = currentUser();
    const User shown = user ? *user : User();
    if (shown.checkin == 0 || shown.is_auto_register == 1)
        return true;
    // Before the menu has set its rows, the stored ones are used, so the answer doesn't depend on
    // the page having been opened.
    const auto rows
        = m_manager->hasCurrentCellInfos() ? m_manager->currentCellInfos() : m_manager->readMenuInfo();
    for (const auto& row : rows) {
        if ((row.linkValue() == DUVOLeftSideManager::LinkPhoneBinding && shown.phone_reward > 0)
            || (row.linkValue() == DUVOLeftSideManager::LinkFeedback && shown.message > 0)
            || row.isReminding())
            return true;
    }
    return false;
}

// For the native binding and feedback rows the user's data replaces the row's own remind. A
// registered user with phone_reward 0 gets no dot on the binding row, even when its remind is "1".
bool DUVOLeftSideVCtrl::showsReminder(const DUVOLeftSideCellModel& row) const
{
    auto user = currentUser();
    const User shown = user ? *user : User();
    bool dot = row.isReminding();
    if (row.typeValue() == 1 && row.linkValue() == DUVOLeftSideManager::LinkPhoneBinding)
        dot = !(shown.is_auto_register == 0 && shown.phone_reward == 0);
    else if (row.typeValue() == 1 && row.linkValue() == DUVOLeftSideManager::LinkFeedback)
        dot = shown.message != 0;
    return dot;
}

int DUVOLeftSideVCtrl::numberOfRows(ui::TableView&, int)
{
    return static_cast<int>(m_manager->currentCellInfos().size());
}

double DUVOLeftSideVCtrl::heightForRow(ui::TableView&, ui::IndexPath) { return DUVOLeftSideCell::kHeight; }

std::shared_ptr<ui::TableViewCell> DUVOLeftSideVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<DUVOLeftSideCell>(
        table.dequeueReusableCell(DUVOLeftSideCell::kIdentifier));
    const auto& rows = m_manager->currentCellInfos();
    // The reload after a change is queued, so the table may still ask for a row of a longer,
    // former list.
    if (!cell || indexPath.row >= static_cast<int>(rows.size()))
        return cell;
    // Copied into the tap's callback, because the manager's list can be replaced while the cell is
    // on screen.
    const auto row = rows[static_cast<std::size_t>(indexPath.row)];
    auto weak = weakSelf();
    cell->setModel(row, showsReminder(row),
        weakCall(weak, [row](DUVOLeftSideVCtrl& self) { self.onTapCellWithModel(row); }));
    return cell;
}

void DUVOLeftSideVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    const auto& rows = m_manager->currentCellInfos();
    if (indexPath.row < static_cast<int>(rows.size()))
        onTapCellWithModel(rows[static_cast<std::size_t>(indexPath.row)]);
}

// Takes the row by value: didSelectRow() passes an element of the manager's list, and
// clearRemind() replaces that list while the row is still in use.
void DUVOLeftSideVCtrl::onTapCellWithModel(DUVOLeftSideCellModel row)
{
    // Param 0 marks rows open to everyone. The reading records are let through with any param,
    // because there it carries the sync setting: 2 means on, not "login needed".
    if (row.paramValue() == 0 || row.linkValue() == DUVOLeftSideManager::LinkRecentRead) {
        open(row);
        return;
    }
    auto user = currentUser();
    if (user && user->is_auto_register != 1) {
        open(row);
        return;
    }
    // After a successful login a native page opens by itself. For a web page only the login is
    // shown, and the user taps the row again.
    if (row.typeValue() == 1) {
        auto weak = weakSelf();
        LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
            [weak, row](bool success) {
                if (auto self = weak.lock(); self && success)
                    self->openNative(row);
            });
    } else {
        loginAction(true);
    }
}

// Opens the row for a user who may see it. A web row loses its reminder even when no page could be
// made.
void DUVOLeftSideVCtrl::open(const DUVOLeftSideCellModel& row)
{
    if (row.typeValue() == 1) {
        openNative(row);
        return;
    }
    auto& make = SideMenuLinks::shared().makeWebPage;
    if (auto page = make ? make(row.title, row.link) : nullptr)
        pushVCtrl(page, true);
    else
        SideMenuLinks::notBuilt(row.title);
    clearRemind(row);
}

// The free list and the reading records break, so their remind is cleared. Binding and feedback
// return early: their dots follow phone_reward and message, which opening the page doesn't change
// here.
void DUVOLeftSideVCtrl::openNative(const DUVOLeftSideCellModel& row)
{
    switch (row.linkValue()) {
    case DUVOLeftSideManager::LinkFreeList:
        gotoFreeList();
        break;
    case DUVOLeftSideManager::LinkPhoneBinding:
        bindingPhoneNumber();
        return;
    case DUVOLeftSideManager::LinkRecentRead:
        gotoRecentRead();
        break;
    case DUVOLeftSideManager::LinkFeedback:
        gotoFeedbackAction();
        return;
    default:
        break;
    }
    clearRemind(row);
}

// Clears the reminder in the shown rows, which reloads the table, and then in the stored row. Rows
// are matched by order_num, and a row that isn't stored changes on screen only.
void DUVOLeftSideVCtrl::clearRemind(DUVOLeftSideCellModel row)
{
    if (!row.isReminding())
        return;
    row.remind = "0";
    // A copy on purpose: the new list goes through setCurrentCellInfos(), as changing rows in
    // place would not reach the observer.
    auto rows = m_manager->currentCellInfos();
    for (auto& shown : rows) {
        if (shown.order_num == row.order_num)
            shown.remind = "0";
    }
    m_manager->setCurrentCellInfos(std::move(rows));
    DUVOLeftSideManager::updateMenuInfoWithModel(row, nullptr);
}

void DUVOLeftSideVCtrl::pushVCtrl(const std::shared_ptr<ui::ViewController>& page, bool animated)
{
    if (!page)
        return;
    // The window's root stack is preferred, so the page isn't confined to the menu's own stack;
    // that one is used only if the root is no navigation controller. A null page is ignored, so
    // callers can pass a factory's result unchecked.
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController())
                       : nullptr;
    auto* nav = root ? root.get() : navigationController();
    if (nav)
        nav->pushViewController(page, animated);
}

void DUVOLeftSideVCtrl::buyVip()
{
    stats::countEvent("sidebar_VIPbuy");
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeVipPower, "VIP特权"), true);
}

// The event counts the tap, not the visit: it is sent before the login, which the user may still
// cancel. The page opens only on success.
void DUVOLeftSideVCtrl::signInAction(bool sender)
{
    stats::countEvent("sidebar_regist");
    auto weak = weakSelf();
    LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
        [weak, sender](bool success) {
            if (auto self = weak.lock(); self && success)
                self->pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeSignIn, "签到"), sender);
        });
}

void DUVOLeftSideVCtrl::rechargeAction(bool sender)
{
    stats::countEvent("sidebar_recharge");
    // Recorded before the page is made, so the source is in place whenever the page reads it.
    DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromUserCenter);
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeRecharge, "充值"), sender);
}

// Same course as signInAction(): a login first if needed, and the page only if that succeeds and
// the menu still exists.
void DUVOLeftSideVCtrl::cloudBookshelf(bool sender)
{
    stats::countEvent("sidebar_cloud");
    auto weak = weakSelf();
    LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
        [weak, sender](bool success) {
            if (auto self = weak.lock(); self && success)
                self->pushVCtrl(
                    SideMenuLinks::open(SideMenuLinks::shared().makeCloudShelf, "云书架"), sender);
        });
}

void DUVOLeftSideVCtrl::wifiTransfer(bool sender)
{
    stats::countEvent("sidebar_wifi");
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeWifiTransfer, "WiFi传书"), sender);
}

void DUVOLeftSideVCtrl::individualCenterAction(bool sender)
{
    stats::countEvent("sidebar_my");
    pushVCtrl(SideMenuPages::makeIndividualCenter(), sender);
}

void DUVOLeftSideVCtrl::loginAction(bool sender)
{
    (void)sender;
    stats::countEvent("sidebar_login");
    auto weak = weakSelf();
    // The result is ignored, as the VIP block may be refreshed after a cancelled login too. The
    // other header views follow the user notification.
    LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler([weak](bool) {
        if (auto self = weak.lock(); self && self->m_header)
            self->refreshVipBlock();
    });
}

// A user with a bound phone goes straight to the reward page. Otherwise a PhoneBinding links the
// binding screen to bondSucceeded(), which opens that page later.
void DUVOLeftSideVCtrl::bindingPhoneNumber()
{
    stats::countEvent("sidebar_phone");
    auto user = currentUser();
    if (user && user->phone && !user->phone->empty()) {
        pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeBindingPhoneReward, "绑定手机"), true);
        return;
    }
    auto& make = SideMenuLinks::shared().makeBondPhone;
    auto binding = std::make_shared<PhoneBinding>(weakCall(weakSelf(), &DUVOLeftSideVCtrl::bondSucceeded));
    auto page = make ? make(binding) : nullptr;
    if (!page) {
        SideMenuLinks::notBuilt("手机绑定");
        return;
    }
    // The binding learns its screen and is kept in m_bindings before the push, so the link is
    // complete when the screen appears.
    binding->opened = page;
    PhoneBinding::keep(m_bindings, binding);
    pushVCtrl(page, true);
}

// Runs when a phone was bound. An empty result, or a user who has logged out meanwhile, changes
// nothing.
void DUVOLeftSideVCtrl::bondSucceeded(
    const std::string& result, const std::shared_ptr<ui::ViewController>& screen)
{
    auto user = currentUser();
    if (result.empty() || !user)
        return;
    // Both copies of the number are updated before the user is saved, so the saved record already
    // has it.
    user->phone = result;
    QENUserInfo::sharedInstance().phone = result;
    DUVOApplication::sharedApplication().persistentUser();
    // The binding's screen gives way, with whatever went over it since; a
    // screen the user left is in no stack. The reward page opens on the
    // menu's own stack either way.
    if (auto* stack = screen ? screen->navigationController() : nullptr) {
        const auto& pages = stack->viewControllers();
        // With pages A, B, screen, C it pops to B, which removes C as well. A screen at the bottom
        // has no page below to return to, and one that isn't found is no longer on this stack;
        // both leave the stack alone.
        auto at = std::find(pages.begin(), pages.end(), screen);
        if (at != pages.begin() && at != pages.end())
            stack->popToViewController((at - 1)->get(), true);
    }
    if (user->phone && !user->phone->empty())
        pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeBindingPhoneReward, "绑定手机"), true);
}

void DUVOLeftSideVCtrl::gotoRecentRead()
{
    stats::countEvent("sidebar_history");
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeRecentRead, "阅读记录"), true);
}

// Needs no login of its own; a row whose param isn't 0 has passed that check in
// onTapCellWithModel().
void DUVOLeftSideVCtrl::gotoFeedbackAction()
{
    stats::countEvent("sidebar_feedback");
    pushVCtrl(SideMenuPages::makeFeedback(), true);
}

void DUVOLeftSideVCtrl::gotoFreeList()
{
    stats::countEvent("sidebar_VIPlist");
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeFreeList, "VIP免费书单"), true);
}

void DUVOLeftSideVCtrl::rechargeRecord()
{
    stats::countEvent("my_rechargerecord");
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeRechargeRecord, "充值记录"), true);
}

// Only a registered user has a profile to edit; an automatic account or no user gets the login
// instead, and the profile doesn't open by itself afterwards.
void DUVOLeftSideVCtrl::editProfile()
{
    stats::countEvent("my_editinformation");
    auto user = currentUser();
    if (user && user->is_auto_register == 0)
        pushVCtrl(SideMenuPages::makeEditProfile(), true);
    else
        loginAction(false);
}

// The caller chooses the animation, and no event is counted, unlike for the menu's own entries.
void DUVOLeftSideVCtrl::gotoNoviceAward(bool animated)
{
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeNoviceAward, "新手奖励"), animated);
}

void DUVOLeftSideVCtrl::loadSuccessWebView()
{
    pushVCtrl(SideMenuLinks::open(SideMenuLinks::shared().makeRechargeSuccess, "充值成功"), true);
}
