// QENResetPasswordViewController is the recovery's last step ("重设密码"): the
// new password twice, with a strength mark and a match mark; "下一步" is
// enabled only for two equal passwords, a score of 0 is refused on the
// device, and the service's answer is shown. One second after an accepted
// reset the delegate hears resetPassword with the password that was sent.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class QENResetPasswordViewController : public QENBaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "重设密码";
    static constexpr const char* kTooWeak = "密码强度不足";
    static constexpr double kReportDelay = 1.0;

    static std::shared_ptr<QENResetPasswordViewController> initWithAccountType(
        int type, const std::string& code);
    QENResetPasswordViewController(int type, std::string code);

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    int type() const { return m_type; }
    const std::string& code() const { return m_code; }
    int level() const { return m_level; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void nextStep();
    void textValueChanged(ui::TextField& sender);
    bool shouldChangeCharacters(
        ui::TextField& field, ui::TextRange range, const std::string& replacement) override;

    std::shared_ptr<ui::TextField> passwordField() const { return m_passwordField; }
    std::shared_ptr<ui::TextField> passwordAgainField() const { return m_passwordAgainField; }
    std::shared_ptr<ui::ImageView> secureLevelStamp() const { return m_secureLevelStamp; }
    std::shared_ptr<ui::ImageView> passwordMatchingStamp() const { return m_passwordMatchingStamp; }
    std::shared_ptr<QENButton> nextStepButton() const { return m_nextStepButton; }

private:
    void applyEnableRule();
    int m_type = 0;
    std::string m_code;
    int m_level = 0;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::Label> m_topLabel;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::TextField> m_passwordField;
    std::shared_ptr<ui::TextField> m_passwordAgainField;
    std::shared_ptr<ui::ImageView> m_secureLevelStamp;
    std::shared_ptr<ui::ImageView> m_passwordMatchingStamp;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line3;
    std::shared_ptr<QENButton> m_nextStepButton;
};
