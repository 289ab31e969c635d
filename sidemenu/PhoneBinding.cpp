/*
 * Passes a binding screen's replies on to the owner's callbacks, handing over the screen only
 * while it still stands in a navigation stack.
 */
#include "sidemenu/PhoneBinding.h"

#include <algorithm>

PhoneBinding::PhoneBinding(Bonded bonded, PasswordReset passwordReset)
    : m_bonded(std::move(bonded))
    , m_passwordReset(std::move(passwordReset))
{
}

void PhoneBinding::keep(
    std::vector<std::shared_ptr<PhoneBinding>>& bindings, std::shared_ptr<PhoneBinding> binding)
{
    // Runs before the new binding is added, so its opened may still be unset now; it must be set
    // before the next keep, which would otherwise drop it.
    std::erase_if(bindings, [](const auto& b) { return b->opened.expired(); });
    bindings.push_back(std::move(binding));
}

void PhoneBinding::bondSucceedWithResult(const std::string& result)
{
    auto screen = opened.lock();
    if (screen && !screen->navigationController())
        screen.reset();
    if (m_bonded)
        m_bonded(result, screen);
}

void PhoneBinding::resetPassword(const std::string& password)
{
    if (m_passwordReset)
        m_passwordReset(password);
}
