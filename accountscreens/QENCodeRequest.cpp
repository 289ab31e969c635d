#include "accountscreens/QENCodeRequest.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENLoginSteps.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shellui/WeakCall.h"

using foundation::Value;

bool QENCodePage::isReg() const { return m_codeRequest && m_codeRequest->isReg(); }

bool QENCodePage::isShowCaptcha() const
{
    return m_codeRequest && m_codeRequest->captchaDialog()->isShowing();
}

std::shared_ptr<QENCaptchaDialog> QENCodePage::captchaDialog() const
{
    return m_codeRequest ? m_codeRequest->captchaDialog() : nullptr;
}

void QENCodePage::reloadCaptcha() { m_codeRequest->reloadCaptcha(); }

void QENCodePage::confirmCaptcha() { m_codeRequest->confirmCaptcha(); }

void QENCodePage::hideAlertView() { m_codeRequest->hideCaptcha(); }

std::shared_ptr<QENCodeRequest> QENCodeRequest::make(
    std::weak_ptr<QENCodePage> page, bool followsRegisterType)
{
    auto request = std::make_shared<QENCodeRequest>(std::move(page), followsRegisterType);
    std::weak_ptr<QENCodeRequest> weak = request;
    auto& dialog = *request->m_captchaDialog;
    dialog.onReload = weakCall(weak, &QENCodeRequest::reloadCaptcha);
    dialog.onCancel = weakCall(weak, &QENCodeRequest::hideCaptcha);
    dialog.onConfirm = weakCall(weak, &QENCodeRequest::confirmCaptcha);
    return request;
}

QENCodeRequest::QENCodeRequest(std::weak_ptr<QENCodePage> page, bool followsRegisterType)
    : m_page(std::move(page))
    , m_followsRegisterType(followsRegisterType)
    , m_captchaDialog(QENCaptchaDialog::make())
{
}

QENCodeRequest::~QENCodeRequest()
{
    // The dialog lies on the window, not on the page.
    m_captchaDialog->removeFromSuperview();
}

void QENCodeRequest::confirmCaptcha()
{
    if (auto page = m_page.lock())
        sendCode(page->codePhoneNumber(), m_captchaDialog->captchaTextField()->text());
}

bool QENCodeRequest::isPasswordRegistration(bool registration) const
{
    return registration && m_followsRegisterType && QENUserCenterConfig::sharedInstance().registerType != 0;
}

void QENCodeRequest::checkPhoneStatus(const std::string& phone)
{
    auto weak = weakSelf();
    QENUserCenterNetwork::checkPhoneStatusWithProjectId(
        QENUserCenterConfig::sharedInstance().projectionID, phone,
        [weak, phone](const Value& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
                self->failed(QENLoginSteps::message(reply));
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            self->m_isReg = !data || foundation::ValueReading::integerForKey(*data, "status") == 0;
            self->checkShowCaptcha(phone);
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            if (auto self = weak.lock())
                self->failed(failure.message);
        });
}

void QENCodeRequest::checkShowCaptcha(const std::string& phone)
{
    auto weak = weakSelf();
    QENUserCenterNetwork::checkShowCaptchaWithProjectId(
        QENUserCenterConfig::sharedInstance().projectionID, phone,
        [weak, phone](const Value& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            if (QENLoginSteps::code(reply) == QENUserCenterNetwork::kCodeSuccess) {
                self->showCaptcha();
                if (auto page = self->m_page.lock())
                    page->captchaShown();
                return;
            }
            self->sendCode(phone, "");
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            if (auto self = weak.lock())
                self->failed(failure.message);
        });
}

void QENCodeRequest::sendCode(const std::string& phone, const std::string& captcha)
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    auto weak = weakSelf();
    const bool registration = m_isReg;
    auto replied = [weak, registration](const Value& reply) {
        auto self = weak.lock();
        if (auto page = self ? self->m_page.lock() : nullptr)
            page->codeReplied(reply, registration);
    };
    auto failed = [weak](const QENUserCenterNetwork::Failure& failure) {
        if (auto self = weak.lock())
            self->failed(failure.message);
    };
    if (!registration)
        QENUserCenterNetwork::sendQuickLoginCodeWithProjectId(
            config.projectionID, phone, captcha, replied, failed);
    else if (!isPasswordRegistration(registration))
        QENUserCenterNetwork::sendQuickRegisterMobileVerificationCodeWithProjectId(
            config.projectionID, captcha, phone, replied, failed);
    else
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            config.projectionID, captcha, phone, replied, failed);
}

void QENCodeRequest::failed(const std::string& text)
{
    if (auto page = m_page.lock())
        page->codeFailed(text);
}

void QENCodeRequest::showCaptcha()
{
    ui::View* host = nullptr;
    auto windows = ui::Application::shared().windows();
    auto page = m_page.lock();
    auto* screen = dynamic_cast<ui::ViewController*>(page.get());
    if (!windows.empty())
        host = windows.front().get();
    else if (screen && screen->isViewLoaded() && screen->view()->window())
        host = screen->view()->window();
    if (!host)
        return;
    m_captchaDialog->showIn(*host);
    reloadCaptcha();
}
