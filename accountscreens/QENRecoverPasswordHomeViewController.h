// QENRecoverPasswordHomeViewController starts password recovery ("找回密码"):
// the account name and an image captcha go to the service, which answers the
// channels the account has; the screen goes on to the choice of channel
// (both), the code check (one) or the no-result page (none). The phone
// number and e-mail address of the reply are handed on in memory only and
// never logged; the log names the reply code and the branch. A new captcha
// picture is asked for each time the screen appears. The delegate is only
// handed on: the flow's last screen tells it the new password.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "accountscreens/QENScrollHider.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class QENRecoverPasswordHomeViewController : public QENBaseViewController {
public:
    static constexpr const char* kTitle = "找回密码";
    static constexpr const char* kAccountMissing = "请输入帐号";
    static constexpr const char* kCaptchaMissing = "请输入验证码";
    static constexpr const char* kBoth = "既绑定了邮箱，也绑定了手机";
    static constexpr const char* kPhoneOnly = "只绑定了手机";
    static constexpr const char* kEmailOnly = "只绑定了邮箱";
    static constexpr const char* kNeither = "什么都没绑定";
    // The account whose recovery last found a channel: the login screen shows
    // it when the new password is set, whatever account it showed before.
    static const std::string& accountUnderRecovery();

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    std::weak_ptr<QENUserCenterProtocol> delegate() const { return m_delegate; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void reloadCaptcha();
    void nextStep();
    void hideKeyboard();

    std::shared_ptr<ui::TextField> accountNameTextField() const { return m_accountNameTextField; }
    std::shared_ptr<ui::TextField> captchaTextField() const { return m_captchaTextField; }
    std::shared_ptr<ui::Button> captchaButton() const { return m_captchaButton; }
    std::shared_ptr<QENButton> nextStepButton() const { return m_nextStepButton; }

private:
    using Self = QENRecoverPasswordHomeViewController;
    void applyFillRule();
    void answered(const foundation::Value& reply);
    void open(const std::shared_ptr<ui::ViewController>& next);

    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<QENScrollHider> m_scrollHider;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::View> m_middleLine;
    std::shared_ptr<ui::TextField> m_accountNameTextField;
    std::shared_ptr<ui::TextField> m_captchaTextField;
    std::shared_ptr<ui::Button> m_captchaButton;
    std::shared_ptr<QENButton> m_nextStepButton;
};
