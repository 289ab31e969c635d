// QENSwipeMobileLoginViewController is the tabbed login's SMS page ("手机验证码
// 登录"): the phone number, the SMS code with its get-code button and
// resend countdown, and one button that logs in a registered number or
// registers a new one, as the service's phone status decided at the last
// code request. The captcha dialog comes over the window when the service
// wants one before sending a code. Requests report the values they were
// sent with; the login button is disabled while its request runs.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "accountscreens/QENCaptchaDialog.h"
#include "accountscreens/QENCodeRequest.h"
#include "accountscreens/QENCountdown.h"
#include "accountscreens/QENScrollHider.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "shellui/LoadingIndicator.h"

class QENSwipeMobileLoginViewController : public QENBaseViewController, public QENCodePage {
public:
    static constexpr const char* kTitle = "手机验证码登录";
    static constexpr const char* kCodeMissing = "请输入验证码";

    ~QENSwipeMobileLoginViewController() override;

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    const std::string& phoneNumber() const { return m_phoneNumber; }
    int timeCount() const { return m_countdown.count(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The tab became the current one.
    void didLoadCurrentView();
    void getVerifyCode();
    void submit();
    void hideKeyboard();

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::TextField> mobileTextField() const { return m_mobileTextField; }
    std::shared_ptr<ui::TextField> verificationCodeTextField() const { return m_verificationCodeTextField; }
    std::shared_ptr<ui::Button> getVerificationCodeButton() const { return m_getVerificationCodeButton; }
    std::shared_ptr<QENButton> submitButton() const { return m_submitButton; }

private:
    void phoneChanged();
    void codeChanged();
    using Self = QENSwipeMobileLoginViewController;
    std::string codePhoneNumber() const override { return m_phoneNumber; }
    void codeReplied(const foundation::Value& reply, bool registration) override;
    void codeFailed(const std::string& text) override;
    void captchaShown() override;
    void countdownTick(int count);
    void setLoading(bool loading);
    // The indicator over the stack goes with the page.
    void viewDidDisappear(bool animated) override;
    std::weak_ptr<QENSwipeMobileLoginViewController> weakSelf();

    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::string m_phoneNumber;
    bool m_submitting = false;
    QENCountdown m_countdown;

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<QENScrollHider> m_scrollHider; // moving the form ends editing
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::View> m_middleLine;
    std::shared_ptr<ui::TextField> m_mobileTextField;
    std::shared_ptr<ui::TextField> m_verificationCodeTextField;
    std::shared_ptr<ui::Button> m_getVerificationCodeButton;
    std::shared_ptr<QENButton> m_submitButton;
    std::shared_ptr<LoadingIndicator> m_loadHUD;
};
