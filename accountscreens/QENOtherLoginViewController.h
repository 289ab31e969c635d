// QENOtherLoginViewController is "其他方式登录": login with an e-mail address
// or user name and a password (a mobile number is not filled in from the
// last login: the entry screen takes those), or with QQ. Its "忘记密码？"
// makes it the recovery's delegate; a finished recovery goes back to the
// entry screen below it.
#pragma once

#include "accountscreens/QENAccountLoginViewController.h"

class QENOtherLoginViewController : public QENAccountLoginViewController, public QENUserCenterProtocol {
public:
    static constexpr const char* kTitle = "其他方式登录";

    void viewDidLoad() override;
    void forgotPassword() override;
    void resetPassword(const std::string& password) override { returnFromRecovery(password); }
    bool respondsToResetPassword() const override { return true; }

protected:
    std::string userNamePlaceholder() const override { return "邮箱/用户名"; }
    double qqIndicatorSeconds(const std::string& text) const override;
};
