// QENCodeRequest asks the account service for an SMS code the way the SMS-code
// step and the tabbed SMS login both do: the number's status (a number not
// yet registered gets a registration code), whether an image captcha is
// wanted first (then its dialog lies over the window and its "确认" sends the
// code with the typed captcha), and the code itself. It owns the captcha
// dialog; the page keeps its get-code button and hears every outcome through
// its handlers, which hold the page weakly. Main thread.
#pragma once

#include "accountscreens/QENCaptchaDialog.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class QENCodeRequest : public std::enable_shared_from_this<QENCodeRequest> {
public:
    struct Handlers {
        // The number the captcha dialog's "确认" sends the code to.
        std::function<std::string()> phone;
        // The service answered a code request sent as `registration`.
        std::function<void(const foundation::Value& reply, bool registration)> replied;
        // A request failed, or the status check was refused, with this text.
        std::function<void(const std::string& text)> failed;
        // The captcha dialog came up instead of a code being sent.
        std::function<void()> captchaShown;
    };

    // `followsRegisterType`: with a configured registration type other than
    // 0, registration codes are those of the registration with a password;
    // otherwise they are always quick-registration codes.
    static std::shared_ptr<QENCodeRequest> make(
        std::weak_ptr<ui::ViewController> page, bool followsRegisterType, Handlers handlers);
    QENCodeRequest(std::weak_ptr<ui::ViewController> page, bool followsRegisterType, Handlers handlers);
    ~QENCodeRequest();

    // The status check, then the captcha check.
    void checkPhoneStatus(const std::string& phone);
    // The captcha check: the dialog, or the code at once.
    void checkShowCaptcha(const std::string& phone);
    void sendCode(const std::string& phone, const std::string& captcha);

    bool isReg() const { return m_isReg; }
    void setIsReg(bool registration) { m_isReg = registration; }
    // Whether a code of this registration is one of the registration with a password.
    bool isPasswordRegistration(bool registration) const;

    std::shared_ptr<QENCaptchaDialog> captchaDialog() const { return m_captchaDialog; }
    void reloadCaptcha() { m_captchaDialog->reloadCaptcha(); }
    void hideCaptcha() { m_captchaDialog->hide(); }
    void confirmCaptcha() { sendCode(m_handlers.phone(), m_captchaDialog->captchaTextField()->text()); }

private:
    void showCaptcha();
    std::weak_ptr<QENCodeRequest> weakSelf() { return shared_from_this(); }

    std::weak_ptr<ui::ViewController> m_page;
    bool m_followsRegisterType;
    Handlers m_handlers;
    bool m_isReg = false;
    std::shared_ptr<QENCaptchaDialog> m_captchaDialog;
};
