// QENUserCenterProtocol is what the account module's screens report to their
// delegate: a finished login, a registration with a password, a binding, a
// first password. Every operation is optional; a delegate that does not take
// one answers false from the matching `responds...` so a screen can tell.
#pragma once

#include "platform/foundation/Value.h"

#include <string>

class QENUserCenterProtocol {
public:
    virtual ~QENUserCenterProtocol() = default;

    // The login reply {"code", "msg", "data"} of a login the screens finished.
    virtual void loginFinished(const foundation::Value& reply) { (void)reply; }
    virtual bool respondsToLoginFinished() const { return false; }
    virtual void registerSucceedWithUserName(const std::string& userName, const std::string& password)
    {
        (void)userName;
        (void)password;
    }
    virtual bool respondsToRegisterSucceed() const { return false; }
    virtual void bondSucceedWithResult(const std::string& result) { (void)result; }
    virtual bool respondsToBondSucceed() const { return false; }
    virtual void resetPassword(const std::string& password) { (void)password; }
    virtual bool respondsToResetPassword() const { return false; }
};
