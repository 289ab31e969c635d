// QENCheckIdentifyingCodeViewController is the SMS-code step of login and
// registration by phone. As it opens it asks the service whether the number
// is registered and whether an image captcha is wanted (then the captcha
// dialog comes first), has a code sent and counts down until another may be
// asked for; with the typed code it logs in (a registered number) or
// registers and logs in (a new one), then runs the logged-in step. With a
// registration type other than 0 every code is a registration code and an
// accepted code leads to the set-password step.
// Requests report the values they were sent with; "下一步" is disabled while
// its request runs, and every outcome gives the buttons back.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "account/session/LoginSequence.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "accountscreens/QENCaptchaDialog.h"
#include "accountscreens/QENCodeRequest.h"
#include "accountscreens/QENCountdown.h"
#include "accountscreens/QENMarkupLabel.h"
#include "accountscreens/QENScrollHider.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "shellui/LoadingIndicator.h"

#include <memory>
#include <optional>
#include <string>

class QENCheckIdentifyingCodeViewController : public QENBaseViewController, public QENCodePage {
public:
    static constexpr const char* kTitle = "输入验证码";
    static constexpr const char* kGetCode = "获取验证码";
    static constexpr const char* kCodeMissing = "请输入验证码";
    static constexpr const char* kLoading = "正在加载";
    static constexpr const char* kSupportPhoneSetting = "account_support_phone";
    static constexpr const char* kSupportPhoneDefault = "400-010-0000";

    static std::shared_ptr<QENCheckIdentifyingCodeViewController> initWithPhoneNumber(
        const std::string& phone);
    explicit QENCheckIdentifyingCodeViewController(std::string phone);
    ~QENCheckIdentifyingCodeViewController() override;

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    const std::string& phoneNumber() const { return m_phoneNumber; }
    int timeCount() const { return m_countdown.count(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void getVerifyAction();
    void nextStepAction();
    void unReceiveMessage();
    void hideKeyboard();

    // "138****8000": the fourth to seventh characters hidden.
    static std::string maskedNumber(const std::string& phone);
    static std::string supportPhone();

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::TextField> verifyTextField() const { return m_verifyTextField; }
    std::shared_ptr<ui::Button> getVerifyBtn() const { return m_getVerifyBtn; }
    std::shared_ptr<QENButton> nextStepBtn() const { return m_nextStepBtn; }
    std::shared_ptr<ui::Label> tipsLabel() const { return m_tipsLabel; }
    std::shared_ptr<QENMarkupLabel> tipsLabel2() const { return m_tipsLabel2; }
    std::shared_ptr<LoadingIndicator> loadHUD() const { return m_loadHUD; }

    // Shared with the tabbed SMS login: the get-code button's countdown (its
    // "重新获取" at 0) and the loading indicator over the page's navigation.
    static void showCountdown(ui::Button& button, int count);
    static void showLoading(ui::ViewController& page, std::shared_ptr<LoadingIndicator>& hud, bool loading);
    // The indicator over the stack goes with the page.
    void viewDidDisappear(bool animated) override;

private:
    using Self = QENCheckIdentifyingCodeViewController;
    std::string codePhoneNumber() const override { return m_phoneNumber; }
    void codeReplied(const foundation::Value& reply, bool registration) override;
    void codeFailed(const std::string& text) override;
    void captchaShown() override;
    void startTimer();
    void countdownTick(int count);
    void setLoading(bool loading);
    // `login`: the login's place in LoginSequence; nothing for a registration
    // code's check, which leads on to the password page and logs nobody in.
    void submitReplied(
        std::optional<LoginSequence::Attempt> login, const foundation::Value& reply, const std::string& code);
    void applyNextStepRule();
    std::shared_ptr<QENCheckIdentifyingCodeViewController> strongSelf();
    std::weak_ptr<QENCheckIdentifyingCodeViewController> weakSelf();

    std::string m_phoneNumber;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    bool m_submitting = false;
    QENCountdown m_countdown;

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<QENScrollHider> m_scrollHider; // moving the form ends editing
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::Label> m_tipsLabel;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::TextField> m_verifyTextField;
    std::shared_ptr<ui::Button> m_getVerifyBtn;
    std::shared_ptr<QENMarkupLabel> m_tipsLabel2;
    std::shared_ptr<QENButton> m_nextStepBtn;
    std::shared_ptr<LoadingIndicator> m_loadHUD;
};
