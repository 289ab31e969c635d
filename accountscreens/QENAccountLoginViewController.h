// QENAccountLoginViewController is the password form for any account name (a
// phone number, an e-mail address or a user name) with QQ login beside it:
// by the QQ client's single sign-on when the client can, otherwise through
// the QQ web login page; either way the access token is exchanged for an
// account-service login with its own "正在登录..." indicator. "忘记密码？"
// is the subclasses' to route. The QQ token never reaches the log.
#pragma once

#include "accountscreens/QENPasswordLoginViewController.h"
#include "accountscreens/QENQQLoginViewController.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/ui/Label.h"

class QENAccountLoginViewController : public QENPasswordLoginViewController,
                                      public services::TencentLoginDelegate,
                                      public QQLoginDelegate {
public:
    static constexpr const char* kAccountMissing = "请输入用户名";
    static constexpr const char* kRemind = "第三方登录：";
    static constexpr const char* kForgotPasswordTitle = "忘记密码？";
    static constexpr const char* kQQLoggingIn = "正在登录...";
    static constexpr const char* kQQTokenMissing = "QQ帐号验证失败";

    void viewDidLoad() override;

    void loginByTencent();
    virtual void forgotPassword() = 0;

    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;
    void tencentLoginEnded(const std::optional<std::string>& accessToken) override;

    std::shared_ptr<ui::Label> remindLabel() const { return m_remindLabel; }
    std::shared_ptr<ui::Button> tencentLoginButton() const { return m_tencentLoginButton; }
    std::shared_ptr<ui::Button> forgotPasswordButton() const { return m_forgotPasswordButton; }
    std::shared_ptr<ui::ProgressHUD> qqIndicator() const { return m_qqIndicator; }

protected:
    std::optional<std::string> accountProblem(const std::string& account) const override;
    std::string userNameIcon() const override { return "icon-login-username"; }
    void buildLinks(ui::View& canvas) override;
    void layoutLinks(const ui::Rect& bounds, const ui::Rect& loginButtonFrame) override;
    // How long the QQ indicator stays with a text.
    virtual double qqIndicatorSeconds(const std::string& text) const = 0;

private:
    void endQQIndicator(const std::string& text);

    std::shared_ptr<ui::Label> m_remindLabel;
    std::shared_ptr<ui::Button> m_tencentLoginButton;
    std::shared_ptr<ui::Button> m_forgotPasswordButton;
    std::shared_ptr<services::TencentOAuth> m_tencentOAuth;
    std::shared_ptr<ui::ProgressHUD> m_qqIndicator;
};
