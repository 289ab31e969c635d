#include "account/DUVOApplication.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Color.h"

using foundation::Keychain;
using foundation::UserDefaults;

namespace {

ui::Color hex(const char* text) { return ui::Color::fromHex(text).value_or(ui::Color::black()); }

} // namespace

DUVOApplication& DUVOApplication::sharedApplication()
{
    static DUVOApplication application;
    return application;
}

DUVOApplication::DUVOApplication() { initFDUserInfo(); }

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
}

std::int64_t DUVOApplication::is_auto_register()
{
    return integerItem(kIsAutoRegisterItem, &User::is_auto_register);
}

void DUVOApplication::setIs_auto_register(std::int64_t isAutoRegister)
{
    Keychain::set(kIsAutoRegisterItem, std::to_string(isAutoRegister));
}

std::int64_t DUVOApplication::userLoginStyle() const
{
    return UserDefaults::standard().integerForKey(kUserLoginStyleKey);
}

void DUVOApplication::setUserLoginStyle(std::int64_t style)
{
    auto& defaults = UserDefaults::standard();
    defaults.setInteger(kUserLoginStyleKey, style);
    defaults.synchronize();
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

namespace {

void storeText(const char* key, const DUVOApplication::Text& value)
{
    auto& defaults = UserDefaults::standard();
    if (value)
        defaults.setString(key, *value);
    else
        defaults.removeObjectForKey(key);
    defaults.synchronize();
}

} // namespace

DUVOApplication::Text DUVOApplication::transactionIdentifier() const
{
    return UserDefaults::standard().stringForKey(kIapTransactionIdentifierKey);
}

void DUVOApplication::setTransactionIdentifier(const Text& identifier)
{
    storeText(kIapTransactionIdentifierKey, identifier);
}

DUVOApplication::Text DUVOApplication::productIdentifier() const
{
    return UserDefaults::standard().stringForKey(kIapProductIdentifierKey);
}

void DUVOApplication::setProductIdentifier(const Text& identifier)
{
    storeText(kIapProductIdentifierKey, identifier);
}

void DUVOApplication::initFDUserInfo()
{
    auto& config = QENUserCenterConfig::sharedInstance();
    config.projectionID = QENUserCenterConfig::appProjectionID();
    config.protocol = QENUserCenterConfig::agreementText(kProtocolResource);
    config.statement = QENUserCenterConfig::agreementText(kStatementResource);
    config.normalColor = hex("#ff9f51");
    config.highLightColor = hex("#df8a42");
    config.disableColor = hex("#e1e1e1");
    config.buttonStyle = 1;
    config.navTitleColor = ui::Color::white(1);
    config.showBondTipsLable = true;
    config.navBarTintColor = hex("#3a3a3a");
    config.navBackImage = "mine_list_back_icon_normal";
    config.navBackHighlightImage = "mine_list_back_icon_normal";
    config.navItemTitleColor = hex("#a6a7b1");
    config.navItemTitleHighlightColor = hex("#515154");
    config.showNavBackTitle = false;
    config.showLeftBarButtonItem = true;
    config.hideQQloginIconWhenUninstalled = true;
    config.tencentAppID = QENUserCenterConfig::appTencentAppID();
}

void DUVOApplication::setFDUserInfo()
{
    auto& info = QENUserInfo::sharedInstance();
    auto current = user();
    info.passid = std::to_string(current ? current->passid : 0);
    info.username = current ? current->username : std::nullopt;
    info.phone = current ? current->phone : std::nullopt;
    info.email = current ? current->email : std::nullopt;
    info.cookie = current ? current->cookie : std::nullopt;
}

std::shared_ptr<User> DUVOApplication::legacyUser()
{
    auto archive = UserDefaults::standard().objectForKey(kLegacyUserKey);
    if (!archive)
        return nullptr;
    auto user = User::initWithCoder(*archive);
    return user ? std::make_shared<User>(std::move(*user)) : nullptr;
}
