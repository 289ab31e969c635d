/*
 * Serves the session's state from three places: the record and the recharge style under a mutex,
 * the identity items in the keychain, and small values in user defaults. Identity reads try the
 * keychain first, then fall back to the record's field and store it. Replacing the record queues a
 * notification on the main queue rather than calling observers directly. Requests that need the
 * account cookie are held while the renewal count is above zero and released when it returns to
 * zero. Building the singleton also fills the account module's configuration.
 */
#include "account/DUVOApplication.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Color.h"

using foundation::Keychain;
using foundation::UserDefaults;

namespace {

// A text that does not parse gives black rather than an error.
ui::Color hex(const char* text) { return ui::Color::fromHex(text).value_or(ui::Color::black()); }

// Keeps an identity item; a failure names the item, never its value.
bool keepItem(const char* item, const std::string& value)
{
    if (Keychain::set(item, value))
        return true;
    foundation::Log::error(std::string("Session: the keychain did not keep \"") + item + "\"");
    return false;
}

} // namespace

DUVOApplication& DUVOApplication::sharedApplication()
{
    static DUVOApplication application;
    return application;
}

// Runs inside the first sharedApplication() call, so nothing reached from here may call
// sharedApplication() again: the static is still being built.
DUVOApplication::DUVOApplication() { initFDUserInfo(); }

// The lock covers the pointer only. The returned share keeps the record alive even if setUser()
// swaps it meanwhile.
std::shared_ptr<User> DUVOApplication::user() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

void DUVOApplication::setUser(std::shared_ptr<User> user)
{
    {
        std::lock_guard lock(m_mutex);
        m_user = std::move(user);
    }
    // Called after the lock is released: announceUserChange() takes the same non-recursive mutex
    // and would deadlock inside it.
    announceUserChange();
}

void DUVOApplication::announceUserChange()
{
    {
        std::lock_guard lock(m_mutex);
        // Three changes before the main queue runs give one post: the first sets the flag, the
        // other two return here.
        if (m_changeAnnounced)
            return;
        m_changeAnnounced = true;
    }
    // Observers redraw pages: never inside the setter or store call that changed the record.
    foundation::Queue::main().async([this] {
        {
            std::lock_guard lock(m_mutex);
            // Cleared before the post, so a change made by an observer queues a fresh post instead
            // of being swallowed.
            m_changeAnnounced = false;
        }
        foundation::NotificationCenter::defaultCenter().post(kUserDidChangeNotification);
    });
}

// The member pointer picks the record's field, so one body serves both the pass id and the
// anonymous flag. Once the item is stored, a later change of the record's field does not show here
// until the item itself is rewritten.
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
    // The record still answers while the item is missing, so a failure here
    // only means the next read tries again.
    (void)keepItem(item, std::to_string(value));
    return value;
}

std::int64_t DUVOApplication::folivoPassId() { return integerItem(kFolivoPassIdItem, &User::passid); }

bool DUVOApplication::setFolivoPassId(std::int64_t passId)
{
    return keepItem(kFolivoPassIdItem, std::to_string(passId));
}

std::optional<std::string> DUVOApplication::folivoToken()
{
    if (auto stored = Keychain::get(kFolivoTokenItem))
        return stored;
    // A record without a token stores nothing, so a later read looks again once a token has
    // arrived.
    auto current = user();
    if (!current || !current->token)
        return std::nullopt;
    (void)keepItem(kFolivoTokenItem, *current->token); // as for integerItem
    return current->token;
}

bool DUVOApplication::setFolivoToken(const std::optional<std::string>& token)
{
    // A missing token also answers true, so true does not prove that a token is stored.
    return !token || keepItem(kFolivoTokenItem, *token);
}

std::int64_t DUVOApplication::is_auto_register()
{
    return integerItem(kIsAutoRegisterItem, &User::is_auto_register);
}

bool DUVOApplication::setIs_auto_register(std::int64_t isAutoRegister)
{
    return keepItem(kIsAutoRegisterItem, std::to_string(isAutoRegister));
}

std::int64_t DUVOApplication::userLoginStyle() const
{
    return UserDefaults::standard().integerForKey(kUserLoginStyleKey);
}

bool DUVOApplication::setUserLoginStyle(std::int64_t style)
{
    auto& defaults = UserDefaults::standard();
    defaults.setInteger(kUserLoginStyleKey, style);
    if (defaults.synchronize())
        return true;
    foundation::Log::error("Session: the login style was not kept");
    return false;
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

// A missing value removes the key, so an old purchase id does not linger. The setters that call
// this return nothing, so a failed write shows only in the log.
void storeText(const char* key, const DUVOApplication::Text& value)
{
    auto& defaults = UserDefaults::standard();
    if (value)
        defaults.setString(key, *value);
    else
        defaults.removeObjectForKey(key);
    if (!defaults.synchronize())
        foundation::Log::error(std::string("Session: \"") + key + "\" was not kept");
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

// Fields not set here, such as registerType, keep the defaults of QENUserCenterConfig. Settings
// and agreement texts are read at this moment; a later change to them needs another call.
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
    // The pointer is fetched once, so a swap midway does not mix two records. The result is a
    // snapshot: later changes to the record reach QENUserInfo only through another call.
    auto current = user();
    info.passid = std::to_string(current ? current->passid : 0);
    info.username = current ? current->username : std::nullopt;
    info.phone = current ? current->phone : std::nullopt;
    info.email = current ? current->email : std::nullopt;
    info.cookie = current ? current->cookie : std::nullopt;
}

void DUVOApplication::withAccountCookie(std::function<void(const Text& cookie)> use)
{
    if (!use)
        return;
    // A waiter is stored without a cookie; endCookieRenewal() reads the one that is current when
    // the renewal is over.
    if (m_cookieRenewals > 0) {
        m_cookieWaiters.push_back(std::move(use));
        return;
    }
    auto current = user();
    use(current ? current->cookie : std::nullopt);
}

void DUVOApplication::endCookieRenewal()
{
    // With two renewals begun, the first end takes the count from 2 to 1 and returns; the second
    // reaches 0 and releases the waiters. An end without a begin stops at the first test, so the
    // count does not go negative.
    if (m_cookieRenewals == 0 || --m_cookieRenewals > 0)
        return;
    // The list is emptied before a block runs: a block may begin another renewal and queue a new
    // waiter, which would otherwise grow the vector under the loop.
    auto waiting = std::exchange(m_cookieWaiters, {});
    auto current = user();
    const Text cookie = current ? current->cookie : std::nullopt;
    for (auto& use : waiting)
        use(cookie);
}

// Decodes a new record at each call and does not make it the current user. An archive that does
// not decode gives nullptr, just as a missing one does.
std::shared_ptr<User> DUVOApplication::legacyUser()
{
    auto archive = UserDefaults::standard().objectForKey(kLegacyUserKey);
    if (!archive)
        return nullptr;
    auto user = User::initWithCoder(*archive);
    return user ? std::make_shared<User>(std::move(*user)) : nullptr;
}
