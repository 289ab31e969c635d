// QENRecoverCheckCodeViewController is the recovery's code step: the code
// goes to the phone (type 0) or the e-mail address (type 1) of the account
// named on the first step; an accepted code opens the password reset with
// the same type, that code and the delegate it was given.
#pragma once

#include "accountscreens/QENCodeCheckScreen.h"

#include <memory>
#include <string>

class QENRecoverCheckCodeViewController : public QENCodeCheckScreen {
public:
    static std::shared_ptr<QENRecoverCheckCodeViewController> initWithAccountType(
        int type, const std::string& text);
    QENRecoverCheckCodeViewController(int type, std::string text);

    int type() const { return m_type; }
    // "phone" for type 0, "email" otherwise.
    static const char* channel(int type);

protected:
    void describe() override;
    bool sendCode(Replied replied, Failed failed) override;
    bool checkCode(const std::string& code, Replied replied, Failed failed) override;
    void accepted(const std::string& code) override;

private:
    int m_type = 0;
    std::string m_accountText;
};
