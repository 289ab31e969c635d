// QENCodeRequest asks the account service for an SMS code the way the SMS-code
// step and the tabbed SMS login both do: the number's status (a number not
// yet registered gets a registration code), whether an image captcha is
// wanted first (then its dialog lies over the window and its "确认" sends the
// code with the typed captcha), and the code itself. It owns the captcha
// dialog; the page keeps its get-code button and hears every outcome as a
// QENCodePage. Main thread.
#pragma once

#include "accountscreens/QENCaptchaDialog.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"
#include "shellui/WeakCall.h"

#include <functional>
#include <memory>
#include <string>

class QENCodeRequest;

// QENCodePage is the side of a page that asks for SMS codes through a
// QENCodeRequest: what the request tells it, and the captcha dialog's state
// and actions it offers.
class QENCodePage {
public:
    virtual ~QENCodePage() = default;

    bool isReg() const;
    bool isShowCaptcha() const;
    std::shared_ptr<QENCaptchaDialog> captchaDialog() const;
    void reloadCaptcha();
    void confirmCaptcha();
    void hideAlertView();

    // The number the captcha dialog's "确认" sends the code to.
    virtual std::string codePhoneNumber() const = 0;
    // The service answered a code request sent as `registration`.
    virtual void codeReplied(const foundation::Value& reply, bool registration) = 0;
    // A request failed, or the status check was refused, with this text.
    virtual void codeFailed(const std::string& text) = 0;
    // The captcha dialog came up instead of a code being sent.
    virtual void captchaShown() = 0;

protected:
    std::shared_ptr<QENCodeRequest> m_codeRequest;
};

class QENCodeRequest : public std::enable_shared_from_this<QENCodeRequest> {
public:
    // `followsRegisterType`: with a configured registration type other than
    // 0, registration codes are those of the registration with a password;
    // otherwise they are always quick-registration codes. The page is held
    // weakly, except by a request's replies, which keep it until they ran.
    static std::shared_ptr<QENCodeRequest> make(std::weak_ptr<QENCodePage> page, bool followsRegisterType);
    QENCodeRequest(std::weak_ptr<QENCodePage> page, bool followsRegisterType);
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
    void confirmCaptcha();

private:
    struct Hold;
    HeldPage<Hold> hold();
    void showCaptcha();
    void failed(const std::string& text);

    std::weak_ptr<QENCodePage> m_page;
    bool m_followsRegisterType;
    bool m_isReg = false;
    std::shared_ptr<QENCaptchaDialog> m_captchaDialog;
};
