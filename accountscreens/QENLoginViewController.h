// QENLoginViewController is the account module's entry screen, the one the
// login bridge opens: login with a mobile number and a password (and the
// captcha once the service asks for it), and the ways on to registration,
// login by SMS code, the other login ways and password recovery. It never
// closes itself after a login: the delegate does. Taken off its stack, it
// tells the login bridge that the module closed.
#pragma once

#include "accountscreens/QENPasswordLoginViewController.h"
#include "platform/ui/Button.h"

class QENLoginViewController : public QENPasswordLoginViewController, public QENUserCenterProtocol {
public:
    static constexpr const char* kTitle = "登录";
    static constexpr const char* kAccountMissing = "请输入手机号";
    static constexpr const char* kRegisterTitle = "注册";
    static constexpr const char* kMessageLoginTitle = "通过短信验证码登录";
    static constexpr const char* kOtherLoginTitle = "其他方式登录";
    static constexpr const char* kForgotPasswordTitle = "忘记密码？";

    void viewDidLoad() override;
    void didMoveToParentViewController(ui::ViewController* parent) override;

    void registerAccount();
    void messageLoginAction();
    void otherLoginAction();
    void forgotPassword();

    bool textFieldShouldReturn(ui::TextField& field) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // Back from password recovery (this screen is the recovery's delegate).
    void resetPassword(const std::string& password) override;
    bool respondsToResetPassword() const override { return true; }

    std::shared_ptr<ui::Button> messageLoginButton() const { return m_messageLoginButton; }
    std::shared_ptr<ui::Button> otherLoginButton() const { return m_otherLoginButton; }
    std::shared_ptr<ui::Button> forgotPasswordButton() const { return m_forgotPasswordButton; }
    std::shared_ptr<ui::Button> registerButton() const { return m_registerButton; }

protected:
    std::optional<std::string> accountProblem(const std::string& account) const override;
    std::string userNameIcon() const override { return "login_icon_phone"; }
    std::string userNamePlaceholder() const override { return "手机号"; }
    void buildLinks(ui::View& canvas) override;
    void layoutLinks(const ui::Rect& bounds, const ui::Rect& loginButtonFrame) override;

private:
    std::shared_ptr<ui::Button> m_messageLoginButton;
    std::shared_ptr<ui::View> m_gapLineView;
    std::shared_ptr<ui::Button> m_otherLoginButton;
    std::shared_ptr<ui::Button> m_forgotPasswordButton;
    std::shared_ptr<ui::Button> m_registerButton;
};
