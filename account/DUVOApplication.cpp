#include "account/DUVOApplication.h"

#include "platform/foundation/Keychain.h"
#include "platform/foundation/ValueReading.h"

using foundation::Keychain;

DUVOApplication& DUVOApplication::sharedApplication()
{
    static DUVOApplication application;
    return application;
}

std::shared_ptr<User> DUVOApplication::user() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

void DUVOApplication::setUser(std::shared_ptr<User> user)
{
    std::lock_guard lock(m_mutex);
    m_user = std::move(user);
}

std::int64_t DUVOApplication::integerItem(const char* item, std::int64_t User::*field)
{
    if (auto stored = Keychain::get(item))
        return foundation::ValueReading::integerValue(foundation::Value(*stored));
    auto current = user();
    // Without a user there is nothing to remember yet; storing 0 here would
    // hide the real value once a user exists.
    if (!current)
        return 0;
    std::int64_t value = (*current).*field;
    Keychain::set(item, std::to_string(value));
    return value;
}

std::int64_t DUVOApplication::folivoPassId() { return integerItem(kFolivoPassIdItem, &User::passid); }

void DUVOApplication::setFolivoPassId(std::int64_t passId)
{
    Keychain::set(kFolivoPassIdItem, std::to_string(passId));
}

std::optional<std::string> DUVOApplication::folivoToken()
{
    if (auto stored = Keychain::get(kFolivoTokenItem))
        return stored;
    auto current = user();
    if (!current || !current->token)
        return std::nullopt;
    Keychain::set(kFolivoTokenItem, *current->token);
    return current->token;
}

void DUVOApplication::setFolivoToken(const std::optional<std::string>& token)
{
    if (token)
        Keychain::set(kFolivoTokenItem, *token);
    else
        Keychain::remove(kFolivoTokenItem);
}

std::int64_t DUVOApplication::is_auto_register()
{
    return integerItem(kIsAutoRegisterItem, &User::is_auto_register);
}

void DUVOApplication::setIs_auto_register(std::int64_t isAutoRegister)
{
    Keychain::set(kIsAutoRegisterItem, std::to_string(isAutoRegister));
}

int DUVOApplication::rechargeStyle() const
{
    std::lock_guard lock(m_mutex);
    return m_rechargeStyle;
}

void DUVOApplication::setRechargeStyle(int style)
{
    std::lock_guard lock(m_mutex);
    m_rechargeStyle = style;
}
