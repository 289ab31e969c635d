// QENMessageVerifyViewController starts the login by SMS code: a checked
// mobile number goes on to the SMS-code screen with this page's delegate.
// The page itself talks to no service and reports to nobody.
#pragma once

#include "accountscreens/QENPhoneEntryViewController.h"

class QENMessageVerifyViewController : public QENPhoneEntryViewController {
public:
    static constexpr const char* kTitle = "通过短信验证码登录";

protected:
    std::string navigationTitle() const override { return kTitle; }
    void proceedWithNumber(const std::string& number) override { openCodeScreen(number); }
};
