// QENCodeCheckScreen is what the recovery code check and the re-binding code
// check share: a one-line description of where the code goes (masked), the
// code field with its get-code button and resend countdown, and "下一步",
// enabled while the field holds text. A code request starts the countdown
// first; a refusal or a failure ends it at once. The code checked is the one
// the request was sent with, and it is what the next screen gets.
#pragma once

#include "account/QENUserCenterNetwork.h"
#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "accountscreens/QENResendButton.h"
#include "accountscreens/QENScrollHider.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class QENCodeCheckScreen : public QENBaseViewController {
public:
    static constexpr const char* kCodeMissing = "请输入验证码";

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    std::weak_ptr<QENUserCenterProtocol> delegate() const { return m_delegate; }
    int timeCount() const { return m_resend ? m_resend->timeCount() : 0; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void getVerificationCode();
    void nextStep();
    void hideKeyboard();

    std::shared_ptr<ui::Label> descriptionLabel() const { return m_descriptionLabel; }
    std::shared_ptr<ui::TextField> verifyCodeField() const { return m_verifyCodeField; }
    std::shared_ptr<ui::Button> getVerifyCodeBtn() const { return m_resend->button(); }
    std::shared_ptr<QENButton> nextStepBtn() const { return m_nextStepBtn; }

protected:
    using Replied = QENUserCenterNetwork::SucceedBlock;
    using Failed = QENUserCenterNetwork::FailedBlock;
    // The title and the description; called once the views are made.
    virtual void describe() = 0;
    // Sends the code request; false when nothing was sent.
    virtual bool sendCode(Replied replied, Failed failed) = 0;
    // Checks `code`; false when nothing was sent.
    virtual bool checkCode(const std::string& code, Replied replied, Failed failed) = 0;
    // The service accepted `code`.
    virtual void accepted(const std::string& code) = 0;
    void push(const std::shared_ptr<ui::ViewController>& next);

private:
    void applyFillRule();
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::unique_ptr<QENResendButton> m_resend;
    std::shared_ptr<QENScrollHider> m_scrollHider;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::Label> m_descriptionLabel;
    std::shared_ptr<ui::View> m_inputAreaBg;
    std::shared_ptr<ui::View> m_line3;
    std::shared_ptr<ui::View> m_line4;
    std::shared_ptr<ui::TextField> m_verifyCodeField;
    std::shared_ptr<QENButton> m_nextStepBtn;
};
