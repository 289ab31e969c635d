/*
 * Logs a user in by phone number and SMS code, or registers one with the same form. The phone
 * field controls the code button; getVerifyCode hands the number to m_codeRequest, whose outcome
 * comes back through codeReplied, captchaShown or codeFailed. A sent code starts a countdown on
 * the button. submit then sends the phone and the code, and m_submitting blocks a second request
 * until the reply or the failure has run.
 */
#include "accountscreens/QENSwipeMobileLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENTextInput.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shellui/WeakCall.h"

#include <cmath>

using foundation::Value;

namespace {

constexpr double kTabSide = 16;
constexpr double kTabCardTop = 13;
// Two rows of kFieldHeight: the layout puts the dividing line at half this height, so the two
// values have to change together.
constexpr double kTabCardHeight = 88;
constexpr double kFieldHeight = 44;
constexpr double kTabGetCodeWidth = 104;
constexpr double kTabButtonGap = 27;
constexpr double kTabButtonHeight = 44;

} // namespace

// Ends a countdown that is still running. Its callback holds the page weakly, so the countdown
// does not keep the page from reaching this point.
QENSwipeMobileLoginViewController::~QENSwipeMobileLoginViewController() { m_countdown.stop(); }

// Needs a shared_ptr to own the page already, so it cannot be used from a constructor.
std::weak_ptr<QENSwipeMobileLoginViewController> QENSwipeMobileLoginViewController::weakSelf()
{
    return std::static_pointer_cast<QENSwipeMobileLoginViewController>(shared_from_this());
}

void QENSwipeMobileLoginViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    setTitle(kTitle);
    auto weak = weakSelf();

    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, weakCall(weak, &Self::hideKeyboard));
    m_scrollHider = QENScrollHider::attach(*m_scrollView, weakCall(weak, &Self::hideKeyboard));
    m_inputAreaView = QENFormLook::whiteCard();
    m_submitButton = QENFormLook::mainButton("登录", weakCall(weak, &Self::submit));
    m_canvasView->addSubview(m_inputAreaView);
    m_canvasView->addSubview(m_submitButton);

    m_middleLine = QENFormLook::hairline();
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    m_mobileTextField = QENFormLook::textField("请输入手机号码");
    m_mobileTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_verificationCodeTextField = QENFormLook::textField(kCodeMissing);
    m_verificationCodeTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_mobileTextField->addTarget(weak, &Self::phoneChanged, ui::ControlEventEditingChanged);
    m_verificationCodeTextField->addTarget(weak, &Self::codeChanged, ui::ControlEventEditingChanged);
    m_getVerificationCodeButton = QENFormLook::codeButton(
        QENCheckIdentifyingCodeViewController::kGetCode, weakCall(weak, &Self::getVerifyCode));
    // Stays off until phoneChanged, or the remembered account below, supplies a number that passes
    // its check.
    m_getVerificationCodeButton->setEnabled(false);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_middleLine,
             m_mobileTextField, m_verificationCodeTextField, m_getVerificationCodeButton, m_line1, m_line2 })
        m_inputAreaView->addSubview(view);

    m_codeRequest = QENCodeRequest::make(weak.lock(), false);
    const auto& last = QENUserInfo::sharedInstance().lastLoginAccount;
    if (last && QENTextInput::isValidateMobile(*last)) {
        // Does by hand what phoneChanged does for typed text: the stored number and the code
        // button have to agree with the field, because submit sends m_phoneNumber and not the
        // field's text.
        m_mobileTextField->setText(*last);
        m_phoneNumber = *last;
        m_getVerificationCodeButton->setEnabled(true);
    }
}

void QENSwipeMobileLoginViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    const double pixel = QENFormLook::pixel();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    QENFormLook::layoutCard(*m_inputAreaView, *m_line1, *m_line2, { 0, kTabCardTop, width, kTabCardHeight });
    const double middle = kTabCardHeight / 2;
    m_middleLine->setFrame({ kTabSide, middle, std::max(0.0, width - kTabSide), pixel });
    m_mobileTextField->setFrame({ kTabSide, 0, std::max(0.0, width - 2 * kTabSide), kFieldHeight });
    // The second row starts one pixel line below the middle: at 2x scale that is 44 + 0.5 = 44.5.
    // At width 320 the code field is 320 - 32 - 104 = 184 wide and ends at 200, which leaves 16
    // before the button at 216.
    const double codeTop = middle + pixel;
    m_verificationCodeTextField->setFrame(
        { kTabSide, codeTop, std::max(0.0, width - 2 * kTabSide - kTabGetCodeWidth), kFieldHeight });
    // Rounds down to a whole height below the row's 44, so the button stays clear of the lines
    // around it: at 2x scale floor(43.75) gives 43, and centring adds 0.5 above it.
    const double buttonHeight = std::floor(kFieldHeight - 0.5 / ui::Screen::main().scale());
    m_getVerificationCodeButton->setFrame({ width - kTabGetCodeWidth,
        codeTop + (kFieldHeight - buttonHeight) / 2, kTabGetCodeWidth, buttonHeight });
    m_submitButton->setFrame({ 0, kTabCardTop + kTabCardHeight + kTabButtonGap, width, kTabButtonHeight });
}

void QENSwipeMobileLoginViewController::didLoadCurrentView() { m_mobileTextField->becomeFirstResponder(); }

void QENSwipeMobileLoginViewController::hideKeyboard()
{
    m_mobileTextField->resignFirstResponder();
    m_verificationCodeTextField->resignFirstResponder();
}

// Spaces are dropped before the number is checked and stored, so a number typed in groups still
// passes. An empty field turns the submit button off; turning it on is left to codeChanged, which
// looks at both fields.
void QENSwipeMobileLoginViewController::phoneChanged()
{
    m_phoneNumber = QENLoginSteps::withoutSpaces(m_mobileTextField->text());
    m_getVerificationCodeButton->setEnabled(QENTextInput::isChinesePhoneNumber2(m_phoneNumber));
    if (m_mobileTextField->text().empty())
        m_submitButton->setEnabled(false);
}

void QENSwipeMobileLoginViewController::codeChanged()
{
    m_submitButton->setEnabled(
        !m_submitting && !m_mobileTextField->text().empty() && !m_verificationCodeTextField->text().empty());
}

void QENSwipeMobileLoginViewController::getVerifyCode()
{
    // Turned off before the request so that a second tap cannot ask for another code.
    // captchaShown, codeFailed and a refusal in codeReplied turn it on again.
    m_getVerificationCodeButton->setEnabled(false);
    m_phoneNumber = QENLoginSteps::withoutSpaces(m_mobileTextField->text());
    m_codeRequest->checkPhoneStatus(m_phoneNumber);
}

void QENSwipeMobileLoginViewController::codeReplied(const Value& reply, bool registration)
{
    const auto code = QENLoginSteps::code(reply);
    if (code == QENUserCenterNetwork::kCodeSuccess) {
        // The button is not turned back on here: during the 60-second countdown its look is left
        // to countdownTick.
        m_countdown.start(60, false, weakCall(weakSelf(), &Self::countdownTick));
        hideAlertView();
        return;
    }
    // A captcha refusal loads a new picture and marks the error in the dialog, then goes on below
    // to show the message and free the button as well.
    if (code == QENUserCenterNetwork::kCodeCaptchaRequired) {
        reloadCaptcha();
        m_codeRequest->captchaDialog()->showError(true);
    }
    // A registration code refused for another reason shows nothing.
    if (!registration || code == QENUserCenterNetwork::kCodeCaptchaRequired || code == 400)
        showHUDWithLabelText(QENLoginSteps::message(reply));
    m_getVerificationCodeButton->setEnabled(true);
}

void QENSwipeMobileLoginViewController::captchaShown() { m_getVerificationCodeButton->setEnabled(true); }

void QENSwipeMobileLoginViewController::codeFailed(const std::string& text)
{
    showHUDWithLabelText(text);
    m_getVerificationCodeButton->setEnabled(true);
}

void QENSwipeMobileLoginViewController::countdownTick(int count)
{
    QENCheckIdentifyingCodeViewController::showCountdown(*m_getVerificationCodeButton, count);
}

void QENSwipeMobileLoginViewController::setLoading(bool loading)
{
    QENCheckIdentifyingCodeViewController::showLoading(*this, m_loadHUD, loading);
}

// Only the loading mark is cleared. m_submitting stays set, so a login still under way keeps
// submit blocked if the user comes back.
void QENSwipeMobileLoginViewController::viewDidDisappear(bool animated)
{
    QENBaseViewController::viewDidDisappear(animated);
    setLoading(false);
}

// Sends the phone number and the code once. An empty code is refused before any state changes, so
// there is nothing to undo on that path.
void QENSwipeMobileLoginViewController::submit()
{
    if (m_submitting)
        return;
    const std::string code = m_verificationCodeTextField->text();
    if (code.empty()) {
        showHUDWithLabelText(kCodeMissing);
        return;
    }
    m_submitting = true;
    // Run after m_submitting is set, because codeChanged reads it and so turns the button off.
    codeChanged();
    setLoading(true);
    // A copy, so that the account passed to loggedIn is the one that was sent even if the field is
    // edited while the request runs.
    const std::string phone = m_phoneNumber;
    // The login's replies keep the page until they ran: a login that lands
    // after the user left still stores the account and tells the delegate.
    HeldPage held(std::static_pointer_cast<QENSwipeMobileLoginViewController>(shared_from_this()));
    const auto attempt = QENLoginSteps::beginLogin();
    auto replied = held.reply([attempt, phone](const auto& self, const Value& reply) {
        // Cleared before codeChanged, which would otherwise leave the button off. The failure
        // handler repeats the same three steps, since either one may be the end of the request.
        self->m_submitting = false;
        self->setLoading(false);
        self->codeChanged();
        if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
            self->showHUDWithLabelText(QENLoginSteps::message(reply));
            return;
        }
        // Reached only with a success code. The lambda holds the page strongly, so a message from
        // loggedIn can still be shown after this handler has returned.
        QENLoginSteps::loggedIn(attempt, reply, phone, self->m_delegate,
            [self](const std::string& text) { self->showHUDWithLabelText(text); });
    });
    auto failed = held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
        self->m_submitting = false;
        self->setLoading(false);
        self->codeChanged();
        self->showHUDWithLabelText(failure.message);
    });
    const auto& projectId = QENUserCenterConfig::sharedInstance().projectionID;
    // The code request knows whether the code was asked for a registration. Both calls take the
    // same values and handlers, so a new account is logged in through loggedIn just like an
    // existing one.
    if (m_codeRequest->isReg())
        QENUserCenterNetwork::quickRegisterWithProjectId(projectId, phone, code, replied, failed);
    else
        QENUserCenterNetwork::quickLoginWithProjectId(projectId, phone, code, replied, failed);
}
