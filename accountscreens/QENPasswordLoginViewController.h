// QENPasswordLoginViewController is the password form the account module's
// login screens share: the card with the account and password fields, the
// captcha row the service can ask for (hidden, 0 high, until its first 304;
// then 44 high for the screen's life), the login button with its busy title
// and spinner, and the login with the logged-in step. Subclasses say how the
// account is checked and remembered and add their own links below.
// The login button is disabled while its request runs, so a double tap
// sends one request; every outcome gives the button back.
#pragma once

#include "account/QENUserCenterNetwork.h"
#include "account/QENUserCenterProtocol.h"
#include "account/session/LoginSequence.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

class QENPasswordLoginViewController : public QENBaseViewController,
                                       public ui::TextFieldDelegate,
                                       public ui::ScrollViewDelegate {
public:
    static constexpr double kCaptchaRowHeight = 44;
    static constexpr const char* kLoginTitle = "登录";
    static constexpr const char* kBusyTitle = "  登录中...";
    static constexpr const char* kDoneTitle = "登录 ";
    static constexpr const char* kPasswordMissing = "请输入密码";

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<QENUserCenterProtocol> delegate() const { return m_delegate.lock(); }
    double captchaHeight() const { return m_captchaHeight; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void login();
    // Fetches a new captcha image; nothing while the row is hidden.
    void reloadCaptcha();
    void shouldShowCaptchaCode();
    virtual void hideKeyboard();

    std::shared_ptr<ui::ScrollView> scrollView() const { return m_scrollView; }
    std::shared_ptr<ui::View> canvasView() const { return m_canvasView; }
    std::shared_ptr<ui::View> inputAreaView() const { return m_inputAreaView; }
    std::shared_ptr<ui::TextField> userNameField() const { return m_userNameField; }
    std::shared_ptr<ui::TextField> passwordField() const { return m_passwordField; }
    std::shared_ptr<ui::View> bottomInputAreaView() const { return m_bottomInputAreaView; }
    std::shared_ptr<ui::TextField> captchaField() const { return m_captchaField; }
    std::shared_ptr<ui::Button> captchaButton() const { return m_captchaButton; }
    std::shared_ptr<QENButton> loginButton() const { return m_loginButton; }
    bool isLoggingIn() const { return m_spinner != nullptr; }

protected:
    // The account as typed, spaces removed: a message when it cannot be sent.
    virtual std::optional<std::string> accountProblem(const std::string& account) const = 0;
    // Whether the account is remembered as the last login account.
    virtual bool remembersAccount() const { return true; }
    virtual std::string userNameIcon() const = 0;
    virtual std::string userNamePlaceholder() const = 0;
    // The links under the login button; laid out after the form.
    virtual void buildLinks(ui::View& canvas) = 0;
    virtual void layoutLinks(const ui::Rect& bounds, const ui::Rect& loginButtonFrame) = 0;

    void applyLoginButtonRule();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    // Back from a password recovery: pop to the module's entry screen in the
    // stack, then tell the delegate.
    void returnFromRecovery(const std::string& password);

public:
    // Back from the recovery: pops `page`'s stack to the login screen and
    // hands the new password to `delegate`.
    static void returnFromRecovery(ui::ViewController& page,
        const std::weak_ptr<QENUserCenterProtocol>& delegate, const std::string& password);

protected:
    std::weak_ptr<QENUserCenterProtocol> m_delegate;

private:
    using Self = QENPasswordLoginViewController;
    void buildForm();
    void loginReplied(
        LoginSequence::Attempt attempt, const foundation::Value& reply, const std::string& account);
    void loginFailed(const std::string& text);
    void endBusy(bool giveButtonBack);

    double m_captchaHeight = 0;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_canvasView;
    std::shared_ptr<ui::View> m_inputAreaView;
    std::shared_ptr<ui::ImageView> m_userNameImgView;
    std::shared_ptr<ui::ImageView> m_passwordImgView;
    std::shared_ptr<ui::TextField> m_userNameField;
    std::shared_ptr<ui::TextField> m_passwordField;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    std::shared_ptr<ui::View> m_middleLine;
    std::shared_ptr<ui::View> m_bottomInputAreaView;
    std::shared_ptr<ui::View> m_line6;
    std::shared_ptr<ui::View> m_line7;
    std::shared_ptr<ui::TextField> m_captchaField;
    std::shared_ptr<ui::Button> m_captchaButton;
    std::shared_ptr<QENButton> m_loginButton;
    std::shared_ptr<ui::ActivityIndicator> m_spinner;
};
