#include "accountscreens/QENSwipeMobileLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENTextInput.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdio>

using foundation::Value;

namespace {

constexpr double kTabSide = 16;
constexpr double kTabCardTop = 13;
constexpr double kTabCardHeight = 88;
constexpr double kFieldHeight = 44;
constexpr double kTabGetCodeWidth = 104;
constexpr double kTabButtonGap = 27;
constexpr double kTabButtonHeight = 44;

} // namespace

QENSwipeMobileLoginViewController::~QENSwipeMobileLoginViewController()
{
    m_countdown.stop();
    if (m_captchaDialog)
        m_captchaDialog->removeFromSuperview();
}

std::weak_ptr<QENSwipeMobileLoginViewController> QENSwipeMobileLoginViewController::weakSelf()
{
    return std::static_pointer_cast<QENSwipeMobileLoginViewController>(shared_from_this());
}

void QENSwipeMobileLoginViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    setTitle(kTitle);
    const auto& config = QENUserCenterConfig::sharedInstance();
    auto weak = weakSelf();

    m_scrollView = QENFormLook::scrollView([weak] {
        if (auto self = weak.lock())
            self->hideKeyboard();
    });
    view()->addSubview(m_scrollView);
    m_canvasView = std::make_shared<ui::View>();
    m_scrollView->addSubview(m_canvasView);
    m_inputAreaView = QENFormLook::whiteCard();
    m_submitButton = QENFormLook::mainButton("登录", [weak] {
        if (auto self = weak.lock())
            self->submit();
    });
    m_canvasView->addSubview(m_inputAreaView);
    m_canvasView->addSubview(m_submitButton);

    m_middleLine = QENFormLook::hairline();
    m_line1 = QENFormLook::hairline();
    m_line2 = QENFormLook::hairline();
    m_mobileTextField = QENFormLook::textField("请输入手机号码");
    m_mobileTextField->setKeyboardType(ui::KeyboardType::PhonePad);
    m_verificationCodeTextField = QENFormLook::textField(kCodeMissing);
    m_verificationCodeTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_mobileTextField->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->phoneChanged();
        },
        ui::ControlEventEditingChanged);
    m_verificationCodeTextField->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->codeChanged();
        },
        ui::ControlEventEditingChanged);
    m_getVerificationCodeButton = ui::Button::make();
    m_getVerificationCodeButton->setTitle(
        QENCheckIdentifyingCodeViewController::kGetCode, ui::ControlStateNormal);
    m_getVerificationCodeButton->titleLabel()->setFont(ui::Font::systemFont(16));
    for (unsigned state : { ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateDisabled })
        m_getVerificationCodeButton->setTitleColor(ui::Color::white(1), state);
    m_getVerificationCodeButton->setBackgroundImage(
        QENImageHelper::imageFromColor(config.normalColor), ui::ControlStateNormal);
    m_getVerificationCodeButton->setBackgroundImage(
        QENImageHelper::imageFromColor(config.highLightColor), ui::ControlStateHighlighted);
    m_getVerificationCodeButton->setBackgroundImage(
        QENImageHelper::imageFromColor(config.disableColor), ui::ControlStateDisabled);
    m_getVerificationCodeButton->setEnabled(false);
    m_getVerificationCodeButton->addAction(
        [weak](ui::Control&) {
            if (auto self = weak.lock())
                self->getVerifyCode();
        },
        ui::ControlEventTouchUpInside);
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_middleLine,
             m_mobileTextField, m_verificationCodeTextField, m_getVerificationCodeButton, m_line1, m_line2 })
        m_inputAreaView->addSubview(view);

    m_captchaDialog = QENCaptchaDialog::make();
    m_captchaDialog->onReload = [weak] {
        if (auto self = weak.lock())
            self->reloadCaptcha();
    };
    m_captchaDialog->onCancel = [weak] {
        if (auto self = weak.lock())
            self->hideAlertView();
    };
    m_captchaDialog->onConfirm = [weak] {
        if (auto self = weak.lock())
            self->confirmCaptcha();
    };

    m_isReg = false;
    const auto& last = QENUserInfo::sharedInstance().lastLoginAccount;
    if (last && QENTextInput::isValidateMobile(*last)) {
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
    m_inputAreaView->setFrame({ 0, kTabCardTop, width, kTabCardHeight });
    m_line1->setFrame({ 0, 0, width, pixel });
    m_line2->setFrame({ 0, kTabCardHeight - pixel, width, pixel });
    const double middle = kTabCardHeight / 2;
    m_middleLine->setFrame({ kTabSide, middle, std::max(0.0, width - kTabSide), pixel });
    m_mobileTextField->setFrame({ kTabSide, 0, std::max(0.0, width - 2 * kTabSide), kFieldHeight });
    const double codeTop = middle + pixel;
    m_verificationCodeTextField->setFrame(
        { kTabSide, codeTop, std::max(0.0, width - 2 * kTabSide - kTabGetCodeWidth), kFieldHeight });
    const double buttonHeight = std::floor(kFieldHeight - 0.5 / ui::Screen::main().scale());
    m_getVerificationCodeButton->setFrame({ width - kTabGetCodeWidth,
        codeTop + (kFieldHeight - buttonHeight) / 2, kTabGetCodeWidth, buttonHeight });
    m_submitButton->setFrame({ 0, kTabCardTop + kTabCardHeight + kTabButtonGap, width, kTabButtonHeight });
}

void QENSwipeMobileLoginViewController::viewWillAppear(bool animated)
{
    QENBaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
}

void QENSwipeMobileLoginViewController::didLoadCurrentView() { m_mobileTextField->becomeFirstResponder(); }

void QENSwipeMobileLoginViewController::hideKeyboard()
{
    m_mobileTextField->resignFirstResponder();
    m_verificationCodeTextField->resignFirstResponder();
}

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
    m_getVerificationCodeButton->setEnabled(false);
    m_phoneNumber = QENLoginSteps::withoutSpaces(m_mobileTextField->text());
    const std::string phone = m_phoneNumber;
    auto weak = weakSelf();
    QENUserCenterNetwork::checkPhoneStatusWithProjectId(
        QENUserCenterConfig::sharedInstance().projectionID, phone,
        [weak, phone](const Value& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
                self->codeFailed(QENLoginSteps::message(reply));
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            self->m_isReg = !data || foundation::ValueReading::integerForKey(*data, "status") == 0;
            self->checkShowCaptcha(phone);
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            if (auto self = weak.lock())
                self->codeFailed(failure.message);
        });
}

void QENSwipeMobileLoginViewController::checkShowCaptcha(const std::string& phone)
{
    auto weak = weakSelf();
    QENUserCenterNetwork::checkShowCaptchaWithProjectId(
        QENUserCenterConfig::sharedInstance().projectionID, phone,
        [weak, phone](const Value& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            if (QENLoginSteps::code(reply) == QENUserCenterNetwork::kCodeSuccess) {
                auto windows = ui::Application::shared().windows();
                if (!windows.empty()) {
                    self->m_captchaDialog->showIn(*windows.front());
                    self->reloadCaptcha();
                }
                self->m_getVerificationCodeButton->setEnabled(true);
                return;
            }
            self->sendCode(phone, "");
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            if (auto self = weak.lock())
                self->codeFailed(failure.message);
        });
}

void QENSwipeMobileLoginViewController::sendCode(const std::string& phone, const std::string& captcha)
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    auto weak = weakSelf();
    const bool registration = m_isReg;
    auto replied = [weak, registration](const Value& reply) {
        if (auto self = weak.lock())
            self->codeReplied(reply, registration);
    };
    auto failed = [weak](const QENUserCenterNetwork::Failure& failure) {
        if (auto self = weak.lock())
            self->codeFailed(failure.message);
    };
    if (registration)
        QENUserCenterNetwork::sendQuickRegisterMobileVerificationCodeWithProjectId(
            config.projectionID, captcha, phone, replied, failed);
    else
        QENUserCenterNetwork::sendQuickLoginCodeWithProjectId(
            config.projectionID, phone, captcha, replied, failed);
}

void QENSwipeMobileLoginViewController::codeReplied(const Value& reply, bool registration)
{
    const auto code = QENLoginSteps::code(reply);
    if (code == QENUserCenterNetwork::kCodeSuccess) {
        auto weak = weakSelf();
        m_countdown.start(60, false, [weak](int count) {
            if (auto self = weak.lock())
                self->countdownTick(count);
        });
        hideAlertView();
        return;
    }
    if (code == QENUserCenterNetwork::kCodeCaptchaRequired) {
        reloadCaptcha();
        m_captchaDialog->showError(true);
    }
    // A registration code refused for another reason shows nothing.
    if (!registration || code == QENUserCenterNetwork::kCodeCaptchaRequired || code == 400)
        showHUDWithLabelText(QENLoginSteps::message(reply));
    m_getVerificationCodeButton->setEnabled(true);
}

void QENSwipeMobileLoginViewController::codeFailed(const std::string& text)
{
    showHUDWithLabelText(text);
    m_getVerificationCodeButton->setEnabled(true);
}

void QENSwipeMobileLoginViewController::countdownTick(int count)
{
    QENCheckIdentifyingCodeViewController::showCountdown(*m_getVerificationCodeButton, count);
}

void QENSwipeMobileLoginViewController::reloadCaptcha() { m_captchaDialog->reloadCaptcha(); }

void QENSwipeMobileLoginViewController::confirmCaptcha()
{
    sendCode(m_phoneNumber, m_captchaDialog->captchaTextField()->text());
}

void QENSwipeMobileLoginViewController::hideAlertView() { m_captchaDialog->hide(); }

void QENSwipeMobileLoginViewController::setLoading(bool loading)
{
    QENCheckIdentifyingCodeViewController::showLoading(*this, m_loadHUD, loading);
}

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
    codeChanged();
    setLoading(true);
    const std::string phone = m_phoneNumber;
    auto self = std::static_pointer_cast<QENSwipeMobileLoginViewController>(shared_from_this());
    auto replied = [self, phone](const Value& reply) {
        self->m_submitting = false;
        self->setLoading(false);
        self->codeChanged();
        if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
            self->showHUDWithLabelText(QENLoginSteps::message(reply));
            return;
        }
        std::weak_ptr<QENSwipeMobileLoginViewController> weak = self;
        QENLoginSteps::loggedIn(reply, phone, self->m_delegate, [weak](const std::string& text) {
            if (auto screen = weak.lock())
                screen->showHUDWithLabelText(text);
        });
    };
    auto failed = [self](const QENUserCenterNetwork::Failure& failure) {
        self->m_submitting = false;
        self->setLoading(false);
        self->codeChanged();
        self->showHUDWithLabelText(failure.message);
    };
    const auto& projectId = QENUserCenterConfig::sharedInstance().projectionID;
    if (m_isReg)
        QENUserCenterNetwork::quickRegisterWithProjectId(projectId, phone, code, replied, failed);
    else
        QENUserCenterNetwork::quickLoginWithProjectId(projectId, phone, code, replied, failed);
}
