// QENBondViewController binds a phone number (kind 0) or an e-mail address
// (kind 1) by a code, first or anew: which of the four code and bind
// operations it uses follows the kind and whether the user has one bound;
// after a re-binding check it carries the accepted code (tempVerificationCode)
// with the new address's code request. An accepted binding is kept by its
// kind in the user record and QENUserInfo, then the delegate hears
// bondSucceedWithResult with the value that was sent and
// AccountScreenLinks::kBondSucceedNotification is posted; the delegate
// closes the screen.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "accountscreens/QENMarkupLabel.h"
#include "accountscreens/QENResendButton.h"
#include "accountscreens/QENScrollHider.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

class QENBondViewController : public QENBaseViewController {
public:
    // The service's mail domain named in the e-mail help, a setting.
    static constexpr const char* kMailDomainSetting = "account_mail_domain";
    static constexpr const char* kMailDomainDefault = "mail.reader.example";
    static constexpr const char* kHelpTitle = "通道正忙，建议重新获取短信验证码。如未收到短信，请拨打下方客服"
                                              "电话获取（周一至周五09:00-18:00，节假日除外）";

    void setBondKind(int kind) { m_bondKind = kind; }
    void setCheckType(int type) { m_checkType = type; }
    void setTempVerificationCode(std::optional<std::string> code)
    {
        m_tempVerificationCode = std::move(code);
    }
    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    std::weak_ptr<QENUserCenterProtocol> delegate() const { return m_delegate; }
    int bondKind() const { return m_bondKind; }
    int checkType() const { return m_checkType; }
    const std::optional<std::string>& tempVerificationCode() const { return m_tempVerificationCode; }
    bool underColock() const { return m_resend && m_resend->isCounting(); }
    int timeCount() const { return m_resend ? m_resend->timeCount() : 0; }

    // Stores a bound value by its kind in QENUserInfo and the user record.
    static void keepBoundValue(int kind, const std::string& value);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void getVerifyCode();
    void submit();
    void unReceiveMessage();
    void hideKeyboard();

    std::shared_ptr<ui::TextField> verificationModeTextField() const { return m_verificationModeTextField; }
    std::shared_ptr<ui::TextField> verificationCodeTextField() const { return m_verificationCodeTextField; }
    std::shared_ptr<ui::Button> getVerificationCodeButton() const { return m_resend->button(); }
    std::shared_ptr<QENButton> submitButton() const { return m_submitButton; }
    std::shared_ptr<QENMarkupLabel> descriptionLabel() const { return m_descriptionLabel; }

private:
    void modeChanged();
    void codeChanged();
    bool showsTips() const;

    int m_bondKind = 0;
    int m_checkType = 0;
    std::optional<std::string> m_tempVerificationCode;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::unique_ptr<QENResendButton> m_resend;
    std::shared_ptr<QENScrollHider> m_scrollHider;

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::View> m_middleLine;
    std::shared_ptr<ui::TextField> m_verificationModeTextField;
    std::shared_ptr<ui::TextField> m_verificationCodeTextField;
    std::shared_ptr<QENButton> m_submitButton;
    std::shared_ptr<QENMarkupLabel> m_descriptionLabel;
    std::shared_ptr<ui::Label> m_bondTipsLable1;
    std::shared_ptr<ui::Label> m_bondTipsLable2;
};
