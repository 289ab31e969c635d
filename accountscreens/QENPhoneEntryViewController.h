// QENPhoneEntryViewController is the mobile-number page both SMS flows start
// with: a number typed behind "+86", checked when "下一步" is tapped (spaces
// are taken out, then exactly 11 characters of a mainland mobile number),
// and the line saying that going on accepts the service agreement and the
// privacy statement, whose titles open the texts. Subclasses decide what a
// checked number leads to.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "accountscreens/QENMarkupLabel.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class QENPhoneEntryViewController : public QENBaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kTip = "请确保您的手机畅通，用于接收短信验证码";
    static constexpr const char* kNumberMissing = "请输入手机号码";
    static constexpr const char* kWrongLength = "手机号码位数不对";
    static constexpr const char* kNotAMobile = "请输入正确的手机号码";
    static constexpr const char* kAgreementMarkup
        = "点击按钮，代表您已阅读并同意<servicesProtocol>《使用协议》</servicesProtocol>"
          "<privacyStatement>《隐私声明》</privacyStatement>\n ";

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QENUserCenterProtocol> delegate() const { return m_delegate.lock(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void nextStepRegisterAction();
    void showProtocol();
    void showStatement();
    void hideKeyboard();
    bool textFieldShouldReturn(ui::TextField&) override { return true; }

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::TextField> mobileField() const { return m_mobileField; }
    std::shared_ptr<QENButton> finishButton() const { return m_finishButton; }
    std::shared_ptr<QENMarkupLabel> agreementLabel() const { return m_agreementLabel; }

protected:
    virtual std::string navigationTitle() const = 0;
    // The number passed the checks: 11 characters, without spaces.
    virtual void proceedWithNumber(const std::string& number) = 0;
    // Pushes the SMS-code screen for the number with this page's delegate.
    void openCodeScreen(const std::string& number);
    void pushAndFreeTheBackSwipe(const std::shared_ptr<ui::ViewController>& screen);
    std::weak_ptr<QENUserCenterProtocol> m_delegate;

private:
    using Self = QENPhoneEntryViewController;
    void openStatement(const std::string& title, const std::optional<std::string>& content);

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::Label> m_prefixLabel;
    std::shared_ptr<ui::TextField> m_mobileField;
    std::shared_ptr<QENButton> m_finishButton;
    std::shared_ptr<QENMarkupLabel> m_agreementLabel;
};
