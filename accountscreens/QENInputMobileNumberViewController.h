// QENInputMobileNumberViewController is the first step of registration. With
// the module's registration type 0 (this app's) a checked number goes
// straight to the SMS-code screen, which finds out whether it is registered.
// With another type this page asks the service first: a registered number
// stops at a sheet offering to log in again or to recover the password.
#pragma once

#include "accountscreens/QENPhoneEntryViewController.h"

class QENInputMobileNumberViewController : public QENPhoneEntryViewController, public QENUserCenterProtocol {
public:
    static constexpr const char* kTitle = "注册";
    static constexpr const char* kRegisteredTitle = "该手机号已被注册";
    static constexpr const char* kLoginAgain = "重新登录";
    static constexpr const char* kRecoverPassword = "找回密码";

    // The sheet's choices.
    void loginAgain();
    void recoverPassword();

    void resetPassword(const std::string& password) override;
    bool respondsToResetPassword() const override { return true; }

protected:
    std::string navigationTitle() const override { return kTitle; }
    void proceedWithNumber(const std::string& number) override;

private:
    void showRegisteredSheet();
};
