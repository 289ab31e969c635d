/*
 * Adds to the password login page what the entry screen needs: a mobile number as the account, a
 * register button in the bar and links to the other ways in. The page's layout calls on buildLinks
 * and layoutLinks for the links, and on accountProblem to judge the account. Each screen opened
 * from here gets the module's delegate, so a login finished there reports to the same place;
 * recovery gets this screen instead and answers through resetPassword.
 */
#include "accountscreens/QENLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENOtherLoginViewController.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "accountscreens/QENTextInput.h"
#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"

namespace {

// Distances in points for the row at the foot of the page: its space to the bottom edge, its
// height, and the gap on either side of the dividing line.
constexpr double kLinksBottom = 50;
constexpr double kLinkHeight = 16;
constexpr double kLinkGap = 16;

} // namespace

// A null parent means removal from the container, by a pop or by a new stack alike, so every way
// of closing is caught here. weak_from_this does not throw when no shared owner is left, unlike
// shared_from_this.
void QENLoginViewController::didMoveToParentViewController(ui::ViewController* parent)
{
    QENPasswordLoginViewController::didMoveToParentViewController(parent);
    // Off the stack it was pushed on, the module is closed.
    if (!parent)
        LoginModuleAction::sharedAction().loginModuleClosed(ui::ViewController::weak_from_this());
}

void QENLoginViewController::viewDidLoad()
{
    // Has to run first, since the code below uses the user name field and replaces bar items.
    QENPasswordLoginViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);

    std::weak_ptr<QENLoginViewController> weak
        = std::static_pointer_cast<QENLoginViewController>(QENBaseViewController::shared_from_this());
    m_registerButton = ui::Button::make({ 0, 0, 44, 44 });
    m_registerButton->setTitle(kRegisterTitle, ui::ControlStateNormal);
    m_registerButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_registerButton->setTitleColor(config.navTitleColor, ui::ControlStateNormal);
    m_registerButton->setTitleColor(ui::Color::white(0.5), ui::ControlStateHighlighted);
    // Equal and opposite insets move the title sideways by 6 points without narrowing the space it
    // has.
    m_registerButton->setTitleEdgeInsets({ 0, -6, 0, 6 });
    m_registerButton->addTarget(
        weak, &QENLoginViewController::registerAccount, ui::ControlEventTouchUpInside);
    NavigationLook::setRightBarButtonItem(
        navigationItem(), ui::BarButtonItem::withCustomView(m_registerButton));
    // The left item is removed only after the base class has set up its bar, so that nothing puts
    // it back during loading.
    if (!config.showLeftBarButtonItem)
        NavigationLook::setLeftBarButtonItem(navigationItem(), nullptr);

    // The remembered account may come from another way of logging in. Only a valid mobile number
    // is filled in, because accountProblem would refuse anything else.
    const auto& last = QENUserInfo::sharedInstance().lastLoginAccount;
    if (last && QENTextInput::isValidateMobile(*last))
        userNameField()->setText(*last);
    userNameField()->setKeyboardType(ui::KeyboardType::NumberPad);
}

// Creates the links without frames; layoutLinks dereferences all of them, so it must not run
// before this.
void QENLoginViewController::buildLinks(ui::View& canvas)
{
    std::weak_ptr<QENLoginViewController> weak
        = std::static_pointer_cast<QENLoginViewController>(QENBaseViewController::shared_from_this());
    m_messageLoginButton = QENFormLook::linkButton(
        kMessageLoginTitle, 14, weakCall(weak, &QENLoginViewController::messageLoginAction));
    m_otherLoginButton = QENFormLook::linkButton(
        kOtherLoginTitle, 14, weakCall(weak, &QENLoginViewController::otherLoginAction));
    m_forgotPasswordButton = QENFormLook::linkButton(
        kForgotPasswordTitle, 14, weakCall(weak, &QENLoginViewController::forgotPassword));
    m_gapLineView = std::make_shared<ui::View>();
    m_gapLineView->setBackgroundColor(QENFormLook::placeholderColor());
    // Placed beneath the captcha field, which therefore covers the link where the two overlap; the
    // other links go on top.
    canvas.insertSubviewBelow(m_forgotPasswordButton, captchaField().get());
    canvas.addSubview(m_messageLoginButton);
    canvas.addSubview(m_otherLoginButton);
    canvas.addSubview(m_gapLineView);
}

// Places one link under the login button and a row of two at the foot of the page, which is
// measured from the bottom and so does not move with the button. On a short page the two groups
// can come close, as nothing here keeps them apart.
void QENLoginViewController::layoutLinks(const ui::Rect& bounds, const ui::Rect& loginButtonFrame)
{
    const double middle = bounds.width() / 2;
    // The box is 14 high and linkFrame makes it 20, so the link really starts 17 points below the
    // button, not 20.
    m_messageLoginButton->setFrame(
        QENFormLook::linkFrame({ middle - 80, loginButtonFrame.maxY() + 20, 160, 14 }));
    // For bounds of 320 x 568 the row starts at 568 - 50 - 16 = 502. The line covers 159.75 to
    // 160.25, the left link 53.75 to 143.75, the right one 176.25 to 246.25. linkFrame then raises
    // both links to 500 and makes them 20 high.
    const double linksTop = bounds.height() - kLinksBottom - kLinkHeight;
    m_gapLineView->setFrame({ middle - 0.25, linksTop, 0.5, kLinkHeight });
    m_otherLoginButton->setFrame(
        QENFormLook::linkFrame({ middle - 0.25 - kLinkGap - 90, linksTop, 90, kLinkHeight }));
    m_forgotPasswordButton->setFrame(
        QENFormLook::linkFrame({ middle + 0.25 + kLinkGap, linksTop, 70, kLinkHeight }));
}

// Returns the text to show, or nothing when the account can be used. An empty field and a
// malformed number give the same message.
std::optional<std::string> QENLoginViewController::accountProblem(const std::string& account) const
{
    if (QENTextInput::isEmptyText(account) || !QENTextInput::isValidateMobile(account))
        return std::string(kAccountMissing);
    return std::nullopt;
}

// Return in the user name field moves on to the password; in any other field it just closes the
// keyboard. The old field gives up focus before the next one takes it.
bool QENLoginViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    if (&field == userNameField().get())
        passwordField()->becomeFirstResponder();
    return true;
}

// The keyboard would cover part of the form, so any scrolling closes it.
void QENLoginViewController::scrollViewDidScroll(ui::ScrollView&) { hideKeyboard(); }

void QENLoginViewController::registerAccount()
{
    auto next = std::make_shared<QENInputMobileNumberViewController>();
    next->setDelegate(m_delegate);
    pushScreen(next);
    // Done after the push. The recognizer belongs to the navigation controller, so clearing its
    // delegate affects the swipe back on the whole stack and not just on the registration page.
    if (auto* navigation = navigationController())
        if (auto swipe = navigation->interactivePopGestureRecognizer())
            swipe->setDelegate({});
}

void QENLoginViewController::messageLoginAction()
{
    auto next = std::make_shared<QENMessageVerifyViewController>();
    next->setDelegate(m_delegate);
    pushScreen(next);
}

void QENLoginViewController::otherLoginAction()
{
    auto next = std::make_shared<QENOtherLoginViewController>();
    next->setDelegate(m_delegate);
    pushScreen(next);
}

// Passes this screen, not m_delegate: the recovery's result is a new password, which the login
// form here has to receive.
void QENLoginViewController::forgotPassword()
{
    std::weak_ptr<QENUserCenterProtocol> self
        = std::static_pointer_cast<QENLoginViewController>(QENBaseViewController::shared_from_this());
    QENRecoverPasswordLink::open(*this, self);
}

void QENLoginViewController::resetPassword(const std::string& password) { returnFromRecovery(password); }
