/*
 * Checks the typed user name and password, sends them as one login request and applies the reply.
 * viewDidLoad builds the two cells, the table and the button, with callbacks that hold the page
 * weakly. loginAction stops at the first failed check, otherwise marks the page busy and starts
 * the request; loginReplied ends the busy state, then either alerts or adopts the user, closes the
 * page and announces the login. The flag m_loggingIn spans the time between the two and keeps
 * requests from overlapping.
 */
#include "accountscreens/DUVOLoginVCtrl.h"

#include "account/DUVOApplication.h"
#include "accountscreens/DUVOAccountCells.h"
#include "accountscreens/DUVOBookServiceLogin.h"
#include "accountscreens/DUVORegisterVCtrl.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Crypto.h"
#include "platform/ui/NavigationController.h"
#include "shell/Commons.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"

namespace {

constexpr double kLoginPageMargin = 15;
constexpr double kLoginPageTableTop = 15;
constexpr double kLoginPageButtonGap = 25;
constexpr double kLoginPageButtonHeight = 44;

} // namespace

void DUVOLoginVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(0xf2, 0xf2, 0xf2));
    NavigationLook::customNavigationTitle(*this, kTitle);
    auto self = std::static_pointer_cast<DUVOLoginVCtrl>(shared_from_this());
    // The button, bar item and table tap are kept by things the page itself holds, so their blocks
    // take this weak pointer; a strong one would form a cycle and the page would never be freed.
    std::weak_ptr<DUVOLoginVCtrl> weak = self;
    NavigationLook::rightNavigationItemWithTitle(
        *this, kRegisterItem, false, weakCall(weak, [](DUVOLoginVCtrl& page) {
            if (page.navigationController())
                page.navigationController()->pushViewController(std::make_shared<DUVORegisterVCtrl>(), true);
        }));

    // The cells are made before the table gets its data source, so a row asked for early already
    // has its cell. Until this point userNameField and passwordField return null.
    m_cells[0] = DUVOLoginCell::make("login_icon_accounts");
    m_cells[1] = DUVOLoginCell::make("login_icon_password");
    const char* placeholders[] = { kUserNamePlaceholder, kPasswordPlaceholder };
    for (int row = 0; row < 2; ++row) {
        auto field = m_cells[row]->textField();
        field->setPlaceholder(placeholders[row]);
        field->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
    }
    m_cells[0]->textField()->setKeyboardType(ui::KeyboardType::Default);
    m_cells[0]->textField()->setReturnKeyType(ui::ReturnKeyType::Next);
    m_cells[1]->textField()->setReturnKeyType(ui::ReturnKeyType::Done);
    m_cells[1]->textField()->setSecureTextEntry(true);

    m_tableView = DUVOBookServiceLogin::formTable(
        *view(), self, self, weakCall(weak, &DUVOLoginVCtrl::hiddeKeyboardAction));
    m_loginBtn = DUVOBookServiceLogin::formButton(kLoginTitle, weakCall(weak, &DUVOLoginVCtrl::loginAction));
    // The footer must be tall enough for the button's frame set in viewDidLayoutSubviews: gap 25
    // plus height 44 makes 69. Both places use the same constants, so change them together.
    auto footer = std::make_shared<ui::View>(
        ui::Rect { 0, 0, view()->bounds().width(), kLoginPageButtonGap + kLoginPageButtonHeight });
    footer->addSubview(m_loginBtn);
    m_tableView->setTableFooterView(footer);
}

void DUVOLoginVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    m_tableView->setFrame(bounds);
    m_tableView->setContentInset({ kLoginPageTableTop, 0, 0, 0 });
    // The margin is taken off twice, left and right: a page 375 wide gets a button 345 wide.
    m_loginBtn->setFrame({ kLoginPageMargin, kLoginPageButtonGap, bounds.width() - 2 * kLoginPageMargin,
        kLoginPageButtonHeight });
}

int DUVOLoginVCtrl::numberOfRows(ui::TableView&, int) { return 2; }

std::shared_ptr<ui::TableViewCell> DUVOLoginVCtrl::cellForRow(ui::TableView&, ui::IndexPath indexPath)
{
    // A row other than 0 gets the password cell, which keeps the index inside the array of two.
    return m_cells[indexPath.row == 0 ? 0 : 1];
}

std::shared_ptr<ui::TextField> DUVOLoginVCtrl::userNameField() const
{
    return m_cells[0] ? m_cells[0]->textField() : nullptr;
}

std::shared_ptr<ui::TextField> DUVOLoginVCtrl::passwordField() const
{
    return m_cells[1] ? m_cells[1]->textField() : nullptr;
}

bool DUVOLoginVCtrl::textFieldShouldReturn(ui::TextField& field)
{
    // Return never logs in: it moves on from the user name, else only hides the keyboard.
    if (&field == userNameField().get())
        passwordField()->becomeFirstResponder();
    else
        field.resignFirstResponder();
    return true;
}

void DUVOLoginVCtrl::hiddeKeyboardAction()
{
    // The fields are looked up by tag, and a cell without a text field under that tag is skipped.
    // The cells themselves must exist, so this may run only after viewDidLoad.
    for (const auto& cell : m_cells) {
        if (auto field
            = std::dynamic_pointer_cast<ui::TextField>(cell->viewWithTag(DUVOAccountCell::kTextFieldTag)))
            field->resignFirstResponder();
    }
}

void DUVOLoginVCtrl::loginAction()
{
    hiddeKeyboardAction();
    // The disabled button already stops taps, but this method is public, so the flag also stops a
    // direct call while a request is out.
    if (m_loggingIn)
        return;
    const std::string userName = userNameField()->text();
    const std::string password = passwordField()->text();
    if (userName.empty() || password.empty()) {
        DUVOBookServiceLogin::alert(kFillBoth);
        return;
    }
    // A password that is too short is refused without a request: five characters fail, six go on
    // to the service.
    if (DUVOBookServiceLogin::characterCount(password) < kMinPasswordLength) {
        DUVOBookServiceLogin::alert(kWrongPassword);
        return;
    }
    // Without a network the reachability test has shown its own message.
    if (!Commons::isNetworkReachability())
        return;
    // The flag and the indicator are set only after the last early return, so no refused attempt
    // leaves the page locked. They are set before the request starts, so that even an immediate
    // reply would find them set and clear them. For an open page nothing but loginReplied clears
    // them.
    m_loggingIn = true;
    DUVOBookServiceLogin::setBusy(*view(), *m_loginBtn, true);
    std::weak_ptr<DUVOLoginVCtrl> weak = std::static_pointer_cast<DUVOLoginVCtrl>(shared_from_this());
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::accountkavoLoginUserId(userName, foundation::Crypto::md5Hex(password)),
        DUVOBookServiceLogin::replyTo(weak, &DUVOLoginVCtrl::loginReplied));
}

void DUVOLoginVCtrl::loginReplied(const DUVOResponse& response)
{
    // The busy state ends before the result is looked at, so the user can try again after a
    // refusal.
    m_loggingIn = false;
    DUVOBookServiceLogin::setBusy(*view(), *m_loginBtn, false);
    if (response.retCode() != 1) {
        std::weak_ptr<DUVOLoginVCtrl> weak = std::static_pointer_cast<DUVOLoginVCtrl>(shared_from_this());
        // The password is emptied only when the alert is closed, and the user name stays for the
        // next try. The page may be gone by then, hence the weak pointer.
        DUVOBookServiceLogin::alertFailure(DUVOBookServiceLogin::kLoginFailed, response, [weak] {
            if (auto page = weak.lock())
                page->passwordField()->setText("");
        });
        return;
    }
    DUVOBookServiceLogin::takeEffect(response, DUVOApplication::LoginStyleAccount);
    auto navigation = navigationController();
    // The way the login pages were opened decides how they close. If presented, the presenting
    // controller dismisses the whole navigation stack; if pushed, the stack goes back to its root.
    // With another style, or without a navigation controller, the page stays open, but the login
    // still counts.
    const int style = DUVOApplication::sharedApplication().selectLoginStyle();
    if (navigation && style == DUVOApplication::SelectLoginPresented) {
        if (auto presenting = navigation->presentingViewController())
            presenting->dismissViewController(true);
    } else if (navigation && style == DUVOApplication::SelectLoginPushed) {
        navigation->popToRootViewController(true);
    }
    // The announcement comes last, when the user is stored and the closing has been started.
    DUVOBookServiceLogin::postLoginSuccess();
}
