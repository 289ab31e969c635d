// PhoneBinding is the delegate of one binding screen a page opened. It knows
// that screen, so the page tells a late reply of a binding the user left from
// the reply of the one still shown. It reports to its owner through the calls
// it is given, which hold the owner weakly.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PhoneBinding : public QENUserCenterProtocol {
public:
    // The bound number and the binding's screen while it is still in a stack
    // (null once the user left it).
    using Bonded
        = std::function<void(const std::string& result, const std::shared_ptr<ui::ViewController>& screen)>;
    using PasswordReset = std::function<void(const std::string& password)>;

    explicit PhoneBinding(Bonded bonded, PasswordReset passwordReset = nullptr);

    // The screen's delegates are weak: the page keeps them, dropping those
    // whose screens are gone (a screen lives until its replies ran).
    static void keep(
        std::vector<std::shared_ptr<PhoneBinding>>& bindings, std::shared_ptr<PhoneBinding> binding);

    void bondSucceedWithResult(const std::string& result) override;
    bool respondsToBondSucceed() const override { return true; }
    void resetPassword(const std::string& password) override;
    bool respondsToResetPassword() const override { return static_cast<bool>(m_passwordReset); }

    std::weak_ptr<ui::ViewController> opened;

private:
    Bonded m_bonded;
    PasswordReset m_passwordReset;
};
