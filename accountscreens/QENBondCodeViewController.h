// QENBondCodeViewController proves that the user still holds the bound phone
// (kind 0) or e-mail address (kind 1) before re-binding: a code goes to it,
// and the accepted code opens the binding screen for what is bound anew
// (nextStepBondKind), carrying that code as its tempVerificationCode.
#pragma once

#include "accountscreens/QENCodeCheckScreen.h"

#include <memory>
#include <string>

class QENBondCodeViewController : public QENCodeCheckScreen {
public:
    void setBondKind(int kind) { m_bondKind = kind; }
    void setNextStepBondKind(int kind) { m_nextStepBondKind = kind; }
    int bondKind() const { return m_bondKind; }
    int nextStepBondKind() const { return m_nextStepBondKind; }

protected:
    void describe() override;
    bool sendCode(Replied replied, Failed failed) override;
    bool checkCode(const std::string& code, Replied replied, Failed failed) override;
    void accepted(const std::string& code) override;

private:
    int m_bondKind = 0;
    int m_nextStepBondKind = 0;
};
