// QENEditPasswordViewController sets or changes the login password of the
// logged-in account. The mode is read from the session cookie each time:
// "m"=300 (no password yet) sets a first password ("设置密码"), anything
// else changes it ("修改登录密码", with the present password). A new password
// needs a strength of at least 2. A first password renews the cookie, pops
// the screen and tells the delegate resetPassword with the password sent; a
// change shows the service's answer and returns to the stack's root.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "accountscreens/QENBaseViewController.h"
#include "accountscreens/QENButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class QENEditPasswordViewController : public QENBaseViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kSetTitle = "设置密码";
    static constexpr const char* kChangeTitle = "修改登录密码";
    static constexpr const char* kHistoryMissing = "请输入原密码";
    static constexpr const char* kNewMissing = "请输入新密码";
    static constexpr const char* kAgainMissing = "请再次确认新密码";
    static constexpr const char* kMismatch = "两次密码不一致";
    static constexpr const char* kTooWeak = "密码强度不足";

    void setDelegate(std::weak_ptr<QENUserCenterProtocol> delegate) { m_delegate = std::move(delegate); }
    // Set mode: the cookie's user mode is 300.
    static bool isSetMode();
    int level() const { return m_level; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void submit();
    void textValueChanged(ui::TextField& sender);
    bool shouldChangeCharacters(
        ui::TextField& field, ui::TextRange range, const std::string& replacement) override;

    std::shared_ptr<ui::TextField> historyPasswordField() const { return m_historyPasswordField; }
    std::shared_ptr<ui::TextField> newPasswordField() const { return m_newPasswordField; }
    std::shared_ptr<ui::TextField> checkNewPasswordField() const { return m_checkNewPasswordField; }
    std::shared_ptr<ui::ImageView> secureLevelStamp() const { return m_secureLevelStamp; }
    std::shared_ptr<ui::ImageView> passwordMatchingStamp() const { return m_passwordMatchingStamp; }
    std::shared_ptr<QENButton> submitBtn() const { return m_submitBtn; }
    std::shared_ptr<ui::View> topInputAreaView() const { return m_topInputAreaView; }
    std::shared_ptr<ui::View> bottomInputAreaView() const { return m_bottomInputAreaView; }

private:
    void applySubmitRule();
    // The local checks; the refusal's text, empty when they pass.
    std::string refusal(bool setMode) const;
    void setPassword();
    void changePassword();

    int m_level = 0;
    std::weak_ptr<QENUserCenterProtocol> m_delegate;
    std::shared_ptr<ui::View> m_topInputAreaView;
    std::shared_ptr<ui::View> m_bottomInputAreaView;
    std::shared_ptr<ui::TextField> m_historyPasswordField;
    std::shared_ptr<ui::TextField> m_newPasswordField;
    std::shared_ptr<ui::TextField> m_checkNewPasswordField;
    std::shared_ptr<ui::ImageView> m_secureLevelStamp;
    std::shared_ptr<ui::ImageView> m_passwordMatchingStamp;
    std::shared_ptr<QENButton> m_submitBtn;
    std::shared_ptr<ui::View> m_lines[5];
};
