#include "accountscreens/QENCodeRequest.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENLoginSteps.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using foundation::Value;

std::shared_ptr<QENCodeRequest> QENCodeRequest::make(
    std::weak_ptr<ui::ViewController> page, bool followsRegisterType, Handlers handlers)
{
    auto request
        = std::make_shared<QENCodeRequest>(std::move(page), followsRegisterType, std::move(handlers));
    std::weak_ptr<QENCodeRequest> weak = request;
    auto& dialog = *request->m_captchaDialog;
    dialog.onReload = [weak] {
        if (auto self = weak.lock())
            self->reloadCaptcha();
    };
    dialog.onCancel = [weak] {
        if (auto self = weak.lock())
            self->hideCaptcha();
    };
    dialog.onConfirm = [weak] {
        if (auto self = weak.lock())
            self->confirmCaptcha();
    };
    return request;
}

QENCodeRequest::QENCodeRequest(
    std::weak_ptr<ui::ViewController> page, bool followsRegisterType, Handlers handlers)
    : m_page(std::move(page))
    , m_followsRegisterType(followsRegisterType)
    , m_handlers(std::move(handlers))
    , m_captchaDialog(QENCaptchaDialog::make())
{
}

QENCodeRequest::~QENCodeRequest()
{
    // The dialog lies on the window, not on the page.
    m_captchaDialog->removeFromSuperview();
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
                self->m_handlers.failed(QENLoginSteps::message(reply));
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            self->m_isReg = !data || foundation::ValueReading::integerForKey(*data, "status") == 0;
            self->checkShowCaptcha(phone);
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            if (auto self = weak.lock())
                self->m_handlers.failed(failure.message);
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
                self->m_handlers.captchaShown();
                return;
            }
            self->sendCode(phone, "");
        },
        [weak](const QENUserCenterNetwork::Failure& failure) {
            if (auto self = weak.lock())
                self->m_handlers.failed(failure.message);
        });
}

void QENCodeRequest::sendCode(const std::string& phone, const std::string& captcha)
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    auto weak = weakSelf();
    const bool registration = m_isReg;
    auto replied = [weak, registration](const Value& reply) {
        if (auto self = weak.lock())
            self->m_handlers.replied(reply, registration);
    };
    auto failed = [weak](const QENUserCenterNetwork::Failure& failure) {
        if (auto self = weak.lock())
            self->m_handlers.failed(failure.message);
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

void QENCodeRequest::showCaptcha()
{
    ui::View* host = nullptr;
    auto windows = ui::Application::shared().windows();
    auto page = m_page.lock();
    if (!windows.empty())
        host = windows.front().get();
    else if (page && page->isViewLoaded() && page->view()->window())
        host = page->view()->window();
    if (!host)
        return;
    m_captchaDialog->showIn(*host);
    reloadCaptcha();
}
