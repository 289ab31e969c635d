/*
 * The checks run as a chain of replies: checkPhoneStatus sets m_isReg and goes on to
 * checkShowCaptcha, which either opens the captcha dialog or calls sendCode with an empty captcha.
 * With the dialog open the chain waits, and confirmCaptcha resumes it at sendCode. m_isReg is the
 * state the steps share, and it decides which kind of code is sent. The replies reach the page
 * through codeReplied, codeFailed and captchaShown.
 */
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

// Unlike the getters above, the three actions use m_codeRequest unchecked, so the page must have
// set it before calling them.
void QENCodePage::reloadCaptcha() { m_codeRequest->reloadCaptcha(); }

void QENCodePage::confirmCaptcha() { m_codeRequest->confirmCaptcha(); }

void QENCodePage::hideAlertView() { m_codeRequest->hideCaptcha(); }

std::shared_ptr<QENCodeRequest> QENCodeRequest::make(
    std::weak_ptr<QENCodePage> page, bool followsRegisterType)
{
    auto request = std::make_shared<QENCodeRequest>(std::move(page), followsRegisterType);
    // The request owns the dialog and the dialog keeps these callbacks. A strong pointer here
    // would form a cycle, and the destructor that takes the dialog off the window would not run.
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
    // The number is asked of the page at this moment, so it can differ from the one the checks ran
    // with.
    if (auto page = m_page.lock())
        sendCode(page->codePhoneNumber(), m_captchaDialog->captchaTextField()->text());
}

bool QENCodeRequest::isPasswordRegistration(bool registration) const
{
    return registration && m_followsRegisterType && QENUserCenterConfig::sharedInstance().registerType != 0;
}

// A request's replies keep the request and its page until one of them ran: a
// page left before the reply still goes on to the code the user asked for.
struct QENCodeRequest::Hold {
    std::shared_ptr<QENCodeRequest> request;
    std::shared_ptr<QENCodePage> page;
};

HeldPage<QENCodeRequest::Hold> QENCodeRequest::hold()
{
    // The page may already be gone here, which is why the replies test held->page.
    // shared_from_this needs a request owned by a shared_ptr, as make gives.
    return HeldPage<Hold>(std::make_shared<Hold>(Hold { shared_from_this(), m_page.lock() }));
}

void QENCodeRequest::checkPhoneStatus(const std::string& phone)
{
    auto held = hold();
    QENUserCenterNetwork::checkPhoneStatusWithProjectId(QENUserCenterConfig::sharedInstance().projectionID,
        phone, held.reply([phone](const auto& held, const Value& reply) {
            auto& self = *held->request;
            if (QENLoginSteps::code(reply) != QENUserCenterNetwork::kCodeSuccess) {
                self.failed(QENLoginSteps::message(reply));
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            // A reply without "data" counts as not registered, as status 0 does; a status of 1
            // gives m_isReg = false and so a login code.
            self.m_isReg = !data || foundation::ValueReading::integerForKey(*data, "status") == 0;
            self.checkShowCaptcha(phone);
        }),
        held.reply([](const auto& held, const QENUserCenterNetwork::Failure& failure) {
            held->request->failed(failure.message);
        }));
}

void QENCodeRequest::checkShowCaptcha(const std::string& phone)
{
    auto held = hold();
    QENUserCenterNetwork::checkShowCaptchaWithProjectId(QENUserCenterConfig::sharedInstance().projectionID,
        phone, held.reply([phone](const auto& held, const Value& reply) {
            auto& self = *held->request;
            // The success code here means that a captcha is wanted. Other codes are not reported
            // as failures but lead straight to sending.
            if (QENLoginSteps::code(reply) == QENUserCenterNetwork::kCodeSuccess) {
                self.showCaptcha();
                if (held->page)
                    held->page->captchaShown();
                return;
            }
            self.sendCode(phone, "");
        }),
        held.reply([](const auto& held, const QENUserCenterNetwork::Failure& failure) {
            held->request->failed(failure.message);
        }));
}

void QENCodeRequest::sendCode(const std::string& phone, const std::string& captcha)
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    auto held = hold();
    // Copied because m_isReg may change before the reply lands; the page is told the kind this
    // request was sent as.
    const bool registration = m_isReg;
    auto replied = held.reply([registration](const auto& held, const Value& reply) {
        if (held->page)
            held->page->codeReplied(reply, registration);
    });
    auto failed = held.reply([](const auto& held, const QENUserCenterNetwork::Failure& failure) {
        held->request->failed(failure.message);
    });
    // The login call takes phone before captcha, the two registration calls captcha before phone.
    // Both are strings, so the compiler would not notice a swap.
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
    // A reply that lands after the page left its window opens nothing over
    // the screens below.
    auto page = m_page.lock();
    // QENCodePage is no view controller itself, so this casts across to the page's other base. A
    // page already gone gives null and ends in the same early return.
    auto* screen = dynamic_cast<ui::ViewController*>(page.get());
    if (!screen || !screen->isViewLoaded() || !screen->view()->window())
        return;
    auto windows = ui::Application::shared().windows();
    ui::View* host = windows.empty() ? screen->view()->window() : windows.front().get();
    m_captchaDialog->showIn(*host);
    reloadCaptcha();
}
