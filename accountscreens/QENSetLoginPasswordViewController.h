// QENSetLoginPasswordViewController is the registration step with a password:
// the phone number and its SMS code were checked on the screen before; here
// the password is typed twice, with a strength mark and a match mark, the
// account is registered, the delegate told, and the new account logged in,
// after which the stack goes back to the login screen.
// A password change is refused only when the result would pass 16
// characters; deletions always go through. The register button is disabled
// while its request runs; the delegate hears the values that were sent.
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

class QENSetLoginPasswordViewController : public QENBaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kTitle = "设置密码";
    static constexpr std::size_t kMaxPasswordLength = 16;
    static constexpr const char* kPasswordMissing = "请输入密码";
    static constexpr const char* kMismatch = "两次密码不一致";
    static constexpr const char* kTooWeak = "密码强度不足";
    static constexpr const char* kRegistered = "注册成功";

    static std::shared_ptr<QENSetLoginPasswordViewController> initWithPhoneNumber(
        const std::string& phoneNumber, const std::string& code);
    QENSetLoginPasswordViewController(std::string phoneNumber, std::string code);

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    const std::string& phoneNumber() const { return m_phoneNumber; }
    const std::string& code() const { return m_code; }
    int level() const { return m_level; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void finishRegister();
    void textValueChanged(ui::TextField& sender);
    void hideKeyboard();
    // Pops to the login screen below the registration, if there is one, and answers it.
    std::shared_ptr<QENBaseViewController> goBackToLogin();

    bool shouldChangeCharacters(
        ui::TextField& field, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::Label> label() const { return m_label; }
    std::shared_ptr<ui::TextField> passwordField() const { return m_passwordField; }
    std::shared_ptr<ui::TextField> passwordAgainField() const { return m_passwordAgainField; }
    std::shared_ptr<ui::ImageView> secureLevelStamp() const { return m_secureLevelStamp; }
    std::shared_ptr<ui::ImageView> passwordMatchingStamp() const { return m_passwordMatchingStamp; }
    std::shared_ptr<QENButton> finishRegisterBtn() const { return m_finishRegisterBtn; }

private:
    using Self = QENSetLoginPasswordViewController;
    void loginWithUsername(const std::string& phone, const std::string& password);
    void applyRegisterRule();

    std::string m_phoneNumber;
    std::string m_code;
    int m_level = 0;
    bool m_registering = false;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;

    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::Label> m_label;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::View> m_middleLine;
    std::shared_ptr<ui::TextField> m_passwordField;
    std::shared_ptr<ui::TextField> m_passwordAgainField;
    std::shared_ptr<ui::ImageView> m_secureLevelStamp;
    std::shared_ptr<ui::ImageView> m_passwordMatchingStamp;
    std::shared_ptr<QENButton> m_finishRegisterBtn;
};
