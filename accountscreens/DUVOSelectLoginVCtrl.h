// DUVOSelectLoginVCtrl is the app's own login chooser: the account login (the
// login page), QQ (only when a QQ client is installed; the QQ client library
// hands back an access token, which the book service turns into an account)
// and registration (the register page). A QQ reply after the page closed
// still logs the user in and tells the app.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/services/QQOpenPlatform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class DUVOSelectLoginVCtrl : public DUVOVCtrl, public services::TencentLoginDelegate {
public:
    static constexpr const char* kLoginTitle = "登录帐号";
    static constexpr const char* kSwitchTitle = "切换帐号";
    static constexpr const char* kAccountLogin = "帐号登录";
    static constexpr const char* kQQLogin = "QQ登录";
    static constexpr const char* kRegister = "注册帐号";
    static constexpr const char* kNoOpenId = "登录失败，无法获取openId";
    static constexpr const char* kCancelled = "用户取消登录";
    static constexpr const char* kFailed = "登录失败";
    static constexpr const char* kNoNetwork = "无网络连接，请设置网络";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void loginAccountAction();
    void qqLoginAction();
    void registerAction();

    void tencentDidLogin() override;
    void tencentDidNotLogin(bool cancelled) override;
    void tencentDidNotNetWork() override;

    std::shared_ptr<ui::Control> qqView() const { return m_qqView; }
    std::shared_ptr<ui::Button> loginkavoBtn() const { return m_loginkavoBtn; }
    std::shared_ptr<ui::Button> loginQQBtn() const { return m_loginQQBtn; }
    std::shared_ptr<ui::Button> registerBtn() const { return m_registerBtn; }

private:
    void qqLoginReplied(const DUVOResponse& response);
    void push(const std::shared_ptr<ui::ViewController>& page);

    std::shared_ptr<ui::Control> m_qqView;
    std::shared_ptr<ui::Button> m_loginkavoBtn;
    std::shared_ptr<ui::Button> m_loginQQBtn;
    std::shared_ptr<ui::Button> m_registerBtn;
    std::shared_ptr<services::TencentOAuth> m_tencentOAuth;
};
