/*
 * Runs a password login form from building its views to handling the reply. viewDidLoad builds the
 * form and lets the subclass add its links; layout then stacks card, captcha row, button and links
 * from top to bottom. login checks the input, marks the form busy and sends the request, and
 * loginReplied or loginFailed ends the busy state through endBusy. Two members carry the state:
 * m_spinner exists only while a login runs, and m_captchaHeight is 0 until a captcha is asked for.
 */
#include "accountscreens/QENPasswordLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENTextInput.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

using foundation::Value;

namespace {

// Each block's top is derived from the one above. The captcha row starts at 13 + 90 + 12 = 115, so
// the login button is at 127 while the row is 0 high and at 171 once it is 44 high.
constexpr double kFormCardTop = 13;
constexpr double kFormCardHeight = 90;
constexpr double kFormGap = 12;
constexpr double kFieldLeft = 50;
constexpr double kFieldRight = 15;
constexpr double kIconLeft = 20;
constexpr double kIconSize = 16;
constexpr double kCaptchaButtonWidth = 110;
constexpr double kCaptchaFieldLeft = 20;
constexpr double kFormButtonHeight = 44;

} // namespace

void QENPasswordLoginViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    m_captchaHeight = 0;
    buildForm();
    buildLinks(*m_canvasView);
}

// The form owns these views, so the callbacks and delegates given to them hold it weakly; strong
// pointers would keep the form alive through its own children.
void QENPasswordLoginViewController::buildForm()
{
    std::weak_ptr<QENPasswordLoginViewController> weak
        = std::static_pointer_cast<QENPasswordLoginViewController>(shared_from_this());
    // m_scrollView and m_canvasView are set by this call, so it must come before anything that
    // uses them.
    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, weakCall(weak, &Self::hideKeyboard));
    m_scrollView->setDelegate(weak);

    m_inputAreaView = QENFormLook::whiteCard();
    m_bottomInputAreaView = QENFormLook::whiteCard();
    m_bottomInputAreaView->setHidden(true);
    m_captchaField = QENFormLook::textField("请输入验证码");
    m_captchaField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_loginButton = QENFormLook::mainButton(kLoginTitle, weakCall(weak, &Self::login));
    // The canvas holds them in this order; the captcha field lies over its row.
    m_canvasView->addSubview(m_inputAreaView);
    m_canvasView->addSubview(m_bottomInputAreaView);
    m_canvasView->addSubview(m_captchaField);
    m_canvasView->addSubview(m_loginButton);

    m_userNameImgView = std::make_shared<ui::ImageView>(QENImageHelper::imageNamed(userNameIcon()));
    m_passwordImgView = std::make_shared<ui::ImageView>(QENImageHelper::imageNamed("icon-login-password"));
    m_userNameField = QENFormLook::textField(userNamePlaceholder());
    m_passwordField = QENFormLook::textField(kPasswordMissing);
    m_passwordField->setSecureTextEntry(true);
    m_userNameField->setDelegate(weak);
    m_passwordField->setDelegate(weak);
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    m_middleLine = QENFormLook::hairline();
    // The element type is spelled out because the views are of different classes, and a plain
    // braced list could not deduce a common one.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_userNameImgView,
             m_passwordImgView, m_userNameField, m_passwordField, m_line1, m_line2, m_middleLine })
        m_inputAreaView->addSubview(view);

    m_captchaButton = QENFormLook::captchaButton(weakCall(weak, &Self::reloadCaptcha));
    m_line6 = QENFormLook::hairline();
    m_line7 = QENFormLook::hairline();
    m_bottomInputAreaView->addSubview(m_captchaButton);
    m_bottomInputAreaView->addSubview(m_line6);
    m_bottomInputAreaView->addSubview(m_line7);

    // Every edit in one of the three fields checks again whether the login button may be enabled.
    for (const auto& field : { m_userNameField, m_passwordField, m_captchaField })
        field->addTarget(weak, &Self::applyLoginButtonRule, ui::ControlEventEditingChanged);
}

void QENPasswordLoginViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);

    m_inputAreaView->setFrame({ 0, kFormCardTop, width, kFormCardHeight });
    // The card is split into two rows of 45, which puts the 16 high icons at 14.5 and 59.5.
    const double half = kFormCardHeight / 2;
    const double fieldWidth = std::max(0.0, width - kFieldLeft - kFieldRight);
    m_userNameField->setFrame({ kFieldLeft, 0, fieldWidth, half });
    m_passwordField->setFrame({ kFieldLeft, half, fieldWidth, half });
    m_userNameImgView->setFrame({ kIconLeft, (half - kIconSize) / 2, kIconSize, kIconSize });
    m_passwordImgView->setFrame({ kIconLeft, half + (half - kIconSize) / 2, kIconSize, kIconSize });
    m_line1->setFrame({ 0, 0, width, pixel });
    m_line2->setFrame({ 0, kFormCardHeight - pixel, width, pixel });
    m_middleLine->setFrame({ 15, half, std::max(0.0, width - 15), pixel });

    const double rowTop = kFormCardTop + kFormCardHeight + kFormGap;
    m_bottomInputAreaView->setFrame({ 0, rowTop, width, m_captchaHeight });
    m_line6->setFrame({ 0, 0, width, pixel });
    m_line7->setFrame({ 0, m_captchaHeight - pixel, width, pixel });
    m_captchaButton->setFrame({ width - kCaptchaButtonWidth, 0, kCaptchaButtonWidth, m_captchaHeight });
    // The captcha field is a child of the canvas, not of the hidden card, so its top is rowTop and
    // its height of 0 is what collapses it. On a 320 wide page it is 190 wide, ending where the
    // captcha button begins.
    m_captchaField->setFrame({ kCaptchaFieldLeft, rowTop,
        std::max(0.0, width - kCaptchaButtonWidth - kCaptchaFieldLeft), m_captchaHeight });

    const ui::Rect loginFrame { 0, rowTop + m_captchaHeight + kFormGap, width, kFormButtonHeight };
    m_loginButton->setFrame(loginFrame);
    layoutLinks(bounds, loginFrame);
}

// The captcha text is cleared before a new image is fetched, as it was typed for the old one. The
// button rule runs last so that it sees the emptied field: with the captcha row shown, the button
// is disabled until a code is typed.
void QENPasswordLoginViewController::viewWillAppear(bool animated)
{
    QENBaseViewController::viewWillAppear(animated);
    m_captchaField->setText("");
    reloadCaptcha();
    if (auto* navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
    applyLoginButtonRule();
}

void QENPasswordLoginViewController::applyLoginButtonRule()
{
    // While a login runs the button must stay disabled, even if a field changes or the screen
    // appears again.
    if (isLoggingIn())
        return;
    bool filled = !m_userNameField->text().empty() && !m_passwordField->text().empty();
    // The captcha counts only while its row is shown; otherwise its empty field would block every
    // login.
    if (m_captchaHeight != 0)
        filled = filled && !m_captchaField->text().empty();
    m_loginButton->setEnabled(filled);
}

void QENPasswordLoginViewController::hideKeyboard()
{
    m_userNameField->resignFirstResponder();
    m_passwordField->resignFirstResponder();
    m_captchaField->resignFirstResponder();
}

// Checks stop at the first problem and show it, before the form is marked busy, so nothing has to
// be undone. The account is checked and sent without spaces, while the password is sent as typed.
void QENPasswordLoginViewController::login()
{
    if (isLoggingIn())
        return;
    hideKeyboard();
    const std::string account = QENLoginSteps::withoutSpaces(m_userNameField->text());
    if (auto problem = accountProblem(account)) {
        showHUDWithLabelText(*problem);
        return;
    }
    const std::string password = m_passwordField->text();
    if (QENTextInput::isEmptyText(password)) {
        showHUDWithLabelText(kPasswordMissing);
        return;
    }
    m_loginButton->setButtonTitle(kBusyTitle, ui::ControlStateNormal);
    m_loginButton->setEnabled(false);
    // From here isLoggingIn() is true, so a second call to login returns at once and
    // applyLoginButtonRule leaves the button alone. Each reply must reach endBusy, or the form
    // stays locked.
    m_spinner = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::White);
    // Placed 50 left of the middle: on a 320 wide button the spinner starts at 110.
    m_spinner->setFrame({ m_loginButton->bounds().width() / 2 - 50, 12, 20, 20 });
    m_loginButton->addSubview(m_spinner);
    m_spinner->startAnimating();

    // The login's replies keep the screen until they ran: a login that lands
    // after the user left still stores the account and tells the delegate.
    HeldPage held(std::static_pointer_cast<QENPasswordLoginViewController>(shared_from_this()));
    // The attempt is taken before the request is sent and travels with the reply to loggedIn,
    // which ties the result to this login.
    const auto attempt = QENLoginSteps::beginLogin();
    QENUserCenterNetwork::loginWithUsername(account, password,
        m_captchaHeight != 0 ? m_captchaField->text() : std::string(),
        held.reply([attempt, account](const auto& self, const Value& reply) {
            self->loginReplied(attempt, reply, account);
        }),
        held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            self->loginFailed(failure.message);
        }));
}

// Handles any reply that arrived, successful or not. A request that failed goes to loginFailed
// instead.
void QENPasswordLoginViewController::loginReplied(
    LoginSequence::Attempt attempt, const Value& reply, const std::string& account)
{
    const auto code = QENLoginSteps::code(reply);
    // This comes before reloadCaptcha, which does nothing while the height is 0; the first request
    // for a captcha thus both opens the row and loads its image.
    if (code == QENUserCenterNetwork::kCodeCaptchaRequired)
        shouldShowCaptchaCode();
    if (code == QENUserCenterNetwork::kCodeSuccess) {
        // The user information's replies keep the screen too.
        auto self = std::static_pointer_cast<QENPasswordLoginViewController>(shared_from_this());
        // The account is handed on only if the subclass wants it remembered. The callback holds
        // the screen strongly, so it can still show a message later.
        QENLoginSteps::loggedIn(attempt, reply, remembersAccount() ? std::optional(account) : std::nullopt,
            m_delegate, [self](const std::string& text) { self->showHUDWithLabelText(text); });
    }
    reloadCaptcha();
    endBusy(code != QENUserCenterNetwork::kCodeCaptchaRequired);
    showHUDWithLabelText(QENLoginSteps::message(reply));
}

// Leaves the captcha image and text as they are, and enables the button again if the fields are
// filled.
void QENPasswordLoginViewController::loginFailed(const std::string& text)
{
    endBusy(true);
    showHUDWithLabelText(text);
}

void QENPasswordLoginViewController::endBusy(bool giveButtonBack)
{
    // The spinner must be cleared before the button rule is applied: while it is set the rule
    // returns early and the button would stay disabled.
    if (m_spinner) {
        m_spinner->stopAnimating();
        m_spinner->removeFromSuperview();
        m_spinner = nullptr;
    }
    m_loginButton->setButtonTitle(kDoneTitle, ui::ControlStateNormal);
    // After a captcha was asked for the button waits for the next change of a field.
    if (giveButtonBack)
        applyLoginButtonRule();
}

// Can be called again with the row already open, as it only sets the same values. The height is
// never set back to 0 by the reply handlers, so later logins need a captcha too.
void QENPasswordLoginViewController::shouldShowCaptchaCode()
{
    m_captchaHeight = kCaptchaRowHeight;
    m_bottomInputAreaView->setHidden(false);
    // The layout is forced at once, so the row and the moved button have their new frames when
    // this returns.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
    m_loginButton->setEnabled(false);
}

void QENPasswordLoginViewController::reloadCaptcha()
{
    if (m_captchaHeight == 0)
        return;
    QENFormLook::loadCaptcha(m_captchaButton);
}

// Does nothing when the screen is not in a navigation controller.
void QENPasswordLoginViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void QENPasswordLoginViewController::returnFromRecovery(const std::string& password)
{
    returnFromRecovery(*this, m_delegate, password);
}

// Works on any page, not only this form. Without a login screen in the stack nothing is popped,
// but the delegate is still told.
void QENPasswordLoginViewController::returnFromRecovery(ui::ViewController& page,
    const std::weak_ptr<QENUserCenterProtocol>& delegate, const std::string& password)
{
    if (auto* navigation = page.navigationController()) {
        // A copy of the stack is walked, since popping changes the controller's own list.
        const auto stack = navigation->viewControllers();
        for (const auto& controller : stack) {
            // The fields are left as they were; the new password is not filled in.
            if (dynamic_cast<QENLoginViewController*>(controller.get()))
                navigation->popToViewController(controller.get(), true);
        }
    }
    // The delegate is held weakly and may be gone. Locking it keeps it alive for the call, and it
    // is asked first whether it takes the new password.
    auto target = delegate.lock();
    if (target && target->respondsToResetPassword())
        target->resetPassword(password);
}
