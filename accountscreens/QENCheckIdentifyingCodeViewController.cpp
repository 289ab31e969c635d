/*
 * Runs the page where a user types the SMS code sent to a phone number. It asks for a code as soon
 * as it loads, handles the answers in codeReplied, captchaShown and codeFailed, and counts down
 * after a success. The typed code then goes to one of three calls: a registration check that leads
 * to the password page, a quick registration, or a quick login. The registration state kept in
 * m_codeRequest picks the call, and m_submitting blocks a second one while the first is out.
 * viewDidLoad creates the views and the code request, so the other steps depend on it having run.
 */
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"

#include "accountscreens/QENHotLine.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENHotLine.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENResendButton.h"
#include "accountscreens/QENSetLoginPasswordViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shellui/WeakCall.h"

using foundation::Value;

namespace {

constexpr double kCodeSide = 16;
constexpr double kCodeCardHeight = 44;
constexpr double kCodeGetCodeWidth = 104;
constexpr double kTips2Height = 40;
constexpr double kCodeButtonHeight = 44;
constexpr const char* kHelpTitle
    = "验证通道正忙，建议重新获取短信验证码。如未收到短信，请拨打下方客服电话获取"
      "（周一至周五09:00-18:00，节假日除外）";
constexpr const char* kResendChoice = "重新获取短信验证码";

} // namespace

std::shared_ptr<QENCheckIdentifyingCodeViewController>
QENCheckIdentifyingCodeViewController::initWithPhoneNumber(const std::string& phone)
{
    return std::make_shared<QENCheckIdentifyingCodeViewController>(phone);
}

QENCheckIdentifyingCodeViewController::QENCheckIdentifyingCodeViewController(std::string phone)
    : m_phoneNumber(std::move(phone))
{
}

// Ends the countdown with the page; its callback holds the page weakly and does not keep it alive.
QENCheckIdentifyingCodeViewController::~QENCheckIdentifyingCodeViewController() { m_countdown.stop(); }

// Works only while a shared_ptr owns the page, so it must not be called from the constructor or
// destructor; initWithPhoneNumber provides that owner.
std::shared_ptr<QENCheckIdentifyingCodeViewController> QENCheckIdentifyingCodeViewController::strongSelf()
{
    return std::static_pointer_cast<QENCheckIdentifyingCodeViewController>(shared_from_this());
}

std::weak_ptr<QENCheckIdentifyingCodeViewController> QENCheckIdentifyingCodeViewController::weakSelf()
{
    return strongSelf();
}

// Replaces the four units after the first three: 13800001111 becomes 138****1111. Counting in
// UTF-16 units keeps the cut from splitting a multi-byte UTF-8 character. With fewer than 7 units
// there is no room for the four stars, and the text comes back as it is.
std::string QENCheckIdentifyingCodeViewController::maskedNumber(const std::string& phone)
{
    std::u16string units = foundation::Unicode::toUtf16(phone);
    if (units.size() < 7)
        return phone;
    units.replace(3, 4, u"****");
    return foundation::Unicode::toUtf8(units);
}

std::string QENCheckIdentifyingCodeViewController::supportPhone()
{
    return foundation::Settings::shared().string(kSupportPhoneSetting, kSupportPhoneDefault);
}

void QENCheckIdentifyingCodeViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);
    auto weak = weakSelf();

    QENFormLook::addScroll(*view(), m_scrollView, m_canvasView, weakCall(weak, &Self::hideKeyboard));
    m_scrollHider = QENScrollHider::attach(*m_scrollView, weakCall(weak, &Self::hideKeyboard));

    m_tipsLabel = std::make_shared<ui::Label>();
    m_tipsLabel->setText("您的手机号码为：" + maskedNumber(m_phoneNumber) + "\n请输入接收到的短信验证码：");
    m_tipsLabel->setFont(ui::Font::systemFont(14));
    m_tipsLabel->setTextColor(QENFormLook::textColor());
    m_tipsLabel->setNumberOfLines(0);
    m_tipsLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    m_canvasView->addSubview(m_tipsLabel);

    m_inputAreaView = QENFormLook::whiteCard();
    m_canvasView->addSubview(m_inputAreaView);
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    m_verifyTextField = QENFormLook::textField(kCodeMissing);
    m_verifyTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_verifyTextField->addTarget(weak, &Self::applyNextStepRule, ui::ControlEventEditingChanged);
    m_getVerifyBtn = QENFormLook::codeButton(kGetCode, weakCall(weak, &Self::getVerifyAction));
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_line1, m_line2, m_verifyTextField, m_getVerifyBtn })
        m_inputAreaView->addSubview(view);

    m_tipsLabel2 = std::make_shared<QENMarkupLabel>();
    m_tipsLabel2->setNumberOfLines(0);
    auto styles = QENFormLook::noteStyles();
    // The key has to match the tag name in the markup below, or the support number would lose its
    // tap action.
    styles["UnReceiveCall"] = { std::nullopt, std::nullopt, weakCall(weak, &Self::unReceiveMessage) };
    m_tipsLabel2->setMarkup("验证码的有效期为30分钟，若您无法成功获取验证码，请拨打<UnReceiveCall>"
            + supportPhone() + "</UnReceiveCall>获取",
        std::move(styles));
    m_canvasView->addSubview(m_tipsLabel2);

    m_nextStepBtn = QENFormLook::mainButton("下一步", weakCall(weak, &Self::nextStepAction));
    m_canvasView->addSubview(m_nextStepBtn);

    // Has to exist before the first request further down, and before a tap can reach
    // getVerifyAction, which uses it unchecked.
    m_codeRequest = QENCodeRequest::make(weak.lock(), true);

    // The first code is asked for at once.
    m_getVerifyBtn->setEnabled(false);
    // Type 0 starts with a check of the number's status. Other types are registrations from the
    // outset, so the flag is set here and the captcha check comes first. getVerifyAction repeats
    // the same choice without setting the flag again.
    if (config.registerType == 0) {
        m_codeRequest->checkPhoneStatus(m_phoneNumber);
    } else {
        m_codeRequest->setIsReg(true);
        m_codeRequest->checkShowCaptcha(m_phoneNumber);
    }
}

void QENCheckIdentifyingCodeViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    QENFormLook::layoutScroll(*m_scrollView, *m_canvasView, bounds);
    const double textWidth = std::max(0.0, width - 2 * kCodeSide);
    // The text may wrap to more than its two lines on a narrow screen, so its height is measured
    // at the real width and everything below moves with it.
    const double tipsHeight = m_tipsLabel->sizeThatFits({ textWidth, 1000 }).height;
    m_tipsLabel->setFrame({ kCodeSide, kCodeSide, textWidth, tipsHeight });
    const double cardTop = kCodeSide + tipsHeight + kCodeSide;
    QENFormLook::layoutCard(*m_inputAreaView, *m_line1, *m_line2, { 0, cardTop, width, kCodeCardHeight });
    m_getVerifyBtn->setFrame({ width - kCodeGetCodeWidth, 0, kCodeGetCodeWidth, kCodeCardHeight });
    // At width 320 the field is 184 wide and ends at 200, which leaves 16 points before the code
    // button at 216.
    m_verifyTextField->setFrame(
        { kCodeSide, 0, std::max(0.0, width - kCodeGetCodeWidth - 2 * kCodeSide), kCodeCardHeight });
    // With a text height of 34, the card starts at 66, this note at 126 and the next-step button
    // at 182.
    const double tips2Top = cardTop + kCodeCardHeight + kCodeSide;
    m_tipsLabel2->setFrame({ kCodeSide, tips2Top, textWidth, kTips2Height });
    m_nextStepBtn->setFrame({ 0, tips2Top + kTips2Height + kCodeSide, width, kCodeButtonHeight });
}

void QENCheckIdentifyingCodeViewController::hideKeyboard() { m_verifyTextField->resignFirstResponder(); }

// The one rule for the next-step button. It reads both the submitting flag and the field, so it
// has to run again after either changes.
void QENCheckIdentifyingCodeViewController::applyNextStepRule()
{
    m_nextStepBtn->setEnabled(!m_submitting && !m_verifyTextField->text().empty());
}

// The button is disabled before the request goes out so that a second tap cannot ask for another
// code meanwhile. The paths that handle the outcome decide when it comes back.
void QENCheckIdentifyingCodeViewController::getVerifyAction()
{
    m_getVerifyBtn->setEnabled(false);
    if (QENUserCenterConfig::sharedInstance().registerType == 0)
        m_codeRequest->checkPhoneStatus(m_phoneNumber);
    else
        m_codeRequest->checkShowCaptcha(m_phoneNumber);
}

// Sorts the answer to a code request. Success starts the countdown and leaves the button to it; a
// captcha demand keeps the dialog in use with a new picture; other codes show the service's
// message. passwordFlow tells whether this registration goes on to set a password, which changes
// how some codes are treated.
void QENCheckIdentifyingCodeViewController::codeReplied(const Value& reply, bool registration)
{
    const auto code = QENLoginSteps::code(reply);
    const bool passwordFlow = m_codeRequest->isPasswordRegistration(registration);
    if (code == QENUserCenterNetwork::kCodeSuccess) {
        startTimer();
        hideAlertView();
        return;
    }
    if (code == QENUserCenterNetwork::kCodeCaptchaRequired) {
        // The new picture and the error line go together, since the user has to try again with
        // another captcha. In the password flow the error line is the sole report; otherwise the
        // service's message is shown as well.
        reloadCaptcha();
        m_codeRequest->captchaDialog()->showError(true);
        m_getVerifyBtn->setEnabled(true);
        if (!passwordFlow)
            showHUDWithLabelText(QENLoginSteps::message(reply));
        return;
    }
    showHUDWithLabelText(QENLoginSteps::message(reply));
    if (passwordFlow && (code == 301 || code == 302)) {
        // The number cannot take a registration code: asking again would not help.
        m_getVerifyBtn->setEnabled(false);
        hideAlertView();
        return;
    }
    // Unlike 301 and 302, this code leaves the button enabled, so the user can ask again.
    if (passwordFlow && code == 400)
        hideAlertView();
    m_getVerifyBtn->setEnabled(true);
}

// While the captcha box waits for input no code is on its way, so the button is released here;
// otherwise cancelling the box would leave it disabled.
void QENCheckIdentifyingCodeViewController::captchaShown() { m_getVerifyBtn->setEnabled(true); }

void QENCheckIdentifyingCodeViewController::codeFailed(const std::string& text)
{
    showHUDWithLabelText(text);
    m_getVerifyBtn->setEnabled(true);
}

// codeReplied does not enable the button after a success; from here on the ticks set its state
// through showCountdown.
void QENCheckIdentifyingCodeViewController::startTimer()
{
    m_countdown.start(61, true, weakCall(weakSelf(), &Self::countdownTick));
}

void QENCheckIdentifyingCodeViewController::countdownTick(int count)
{
    showCountdown(*m_getVerifyBtn, count);
}

// Works on the button it is given and touches no member of the page.
void QENCheckIdentifyingCodeViewController::showCountdown(ui::Button& button, int count)
{
    QENResendButton::showCount(button, count);
}

// The resend choice runs getVerifyAction, so it takes the same path as the code button, captcha
// check included. The keyboard is put away before the sheet comes up.
void QENCheckIdentifyingCodeViewController::unReceiveMessage()
{
    hideKeyboard();
    auto weak = weakSelf();
    auto sheet = ui::AlertController::make(kHelpTitle, "", ui::AlertControllerStyle::ActionSheet);
    sheet->addAction(
        { kResendChoice, ui::AlertActionStyle::Default, weakCall(weak, &Self::getVerifyAction) });
    sheet->addAction({ QENHotLine::sheetTitle(), ui::AlertActionStyle::Default, [] { QENHotLine::call(); } });
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    presentViewController(sheet, true);
}

void QENCheckIdentifyingCodeViewController::setLoading(bool loading)
{
    showLoading(*this, m_loadHUD, loading);
}

// Ends the indicator already in the slot before making another, so two calls with true in a row do
// not stack them. False with an empty slot changes nothing.
void QENCheckIdentifyingCodeViewController::showLoading(
    ui::ViewController& page, std::shared_ptr<LoadingIndicator>& hud, bool loading)
{
    if (hud)
        hud->end();
    hud = loading ? LoadingIndicator::showOver(page, kLoading) : nullptr;
}

// Takes the indicator down when the page goes out of view, even if a request is still running.
// m_submitting stays set until the reply, so coming back does not allow a second submission.
void QENCheckIdentifyingCodeViewController::viewDidDisappear(bool animated)
{
    QENBaseViewController::viewDidDisappear(animated);
    setLoading(false);
}

void QENCheckIdentifyingCodeViewController::nextStepAction()
{
    if (m_submitting)
        return;
    const std::string code = m_verifyTextField->text();
    if (code.empty()) {
        showHUDWithLabelText(kCodeMissing);
        return;
    }
    const auto& config = QENUserCenterConfig::sharedInstance();
    // The flag has to be set before the rule is applied, because the rule reads it to disable the
    // button.
    m_submitting = true;
    applyNextStepRule();
    setLoading(true);
    // Captures nothing and gets the page as an argument, so the same handler serves both the weak
    // and the held replies below. The flag is cleared before the rule runs, which lets the user
    // try again.
    auto failedOn = [](const auto& self, const QENUserCenterNetwork::Failure& failure) {
        self->m_submitting = false;
        self->setLoading(false);
        self->applyNextStepRule();
        self->showHUDWithLabelText(failure.message);
    };
    auto self = strongSelf();
    if (m_codeRequest->isPasswordRegistration(m_codeRequest->isReg())) {
        // The check only leads on to the next page: a page left shows and opens nothing.
        QENUserCenterNetwork::checkRegisterMobileVerificationCodeWithProjectId(config.projectionID,
            m_phoneNumber, code,
            weakReply(self,
                [code](const auto& self, const Value& reply) {
                    // The empty attempt tells submitReplied that this was a code check and not a
                    // login. The code is carried along because the password page needs it.
                    self->submitReplied(std::nullopt, reply, code);
                }),
            weakReply(self, failedOn));
        return;
    }
    // The login's replies keep the page until they ran, as the tabbed SMS
    // login's do: a login that lands after the user left still stores the
    // account and tells the delegate.
    HeldPage held(self);
    // Begun before the request is sent and carried by the reply, so loggedIn receives the attempt
    // this reply belongs to.
    const auto attempt = QENLoginSteps::beginLogin();
    auto replied = held.reply(
        [attempt, code](const auto& self, const Value& reply) { self->submitReplied(attempt, reply, code); });
    auto failed = held.reply(failedOn);
    if (m_codeRequest->isReg())
        QENUserCenterNetwork::quickRegisterWithProjectId(
            config.projectionID, m_phoneNumber, code, replied, failed);
    else
        QENUserCenterNetwork::quickLoginWithProjectId(
            config.projectionID, m_phoneNumber, code, replied, failed);
}

// Clears the submitting state first, whatever the answer, so a wrong code can be corrected and
// sent again. On success an empty login opens the password page with the number and the accepted
// code; a login attempt is finished by QENLoginSteps.
void QENCheckIdentifyingCodeViewController::submitReplied(
    std::optional<LoginSequence::Attempt> login, const Value& reply, const std::string& code)
{
    m_submitting = false;
    setLoading(false);
    applyNextStepRule();
    if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
        showHUDWithLabelText(QENLoginSteps::message(reply));
        return;
    }
    if (!login) {
        auto next = QENSetLoginPasswordViewController::initWithPhoneNumber(m_phoneNumber, code);
        next->setDelegate(m_delegate);
        // The page may have left its navigation stack by the time the reply comes; then the new
        // page is simply dropped.
        if (auto* navigation = navigationController()) {
            navigation->pushViewController(next, true);
            // The recognizer belongs to the navigation controller, so clearing its delegate
            // affects the whole stack and not just the page pushed here.
            if (auto swipe = navigation->interactivePopGestureRecognizer())
                swipe->setDelegate({});
        }
        return;
    }
    // The message callback holds the page weakly, so a login that outlives the page does not keep
    // it for the sake of a message.
    QENLoginSteps::loggedIn(
        *login, reply, m_phoneNumber, m_delegate, weakCall(weakSelf(), &Self::showHUDWithLabelText));
}
