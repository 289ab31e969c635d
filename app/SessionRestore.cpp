/*
 * Joins the login session to the app at start. install gives the session its hooks for quitting
 * and refreshing the theme, then logs a warning for a service reached over plain http; the other
 * two calls pass straight on to the account code.
 */
#include "app/SessionRestore.h"

#include "account/DUVOApplication.h"
#include "account/QENUserCenterNetwork.h"
#include "account/session/AccountSession.h"
#include "account/session/AppUserDataManager.h"
#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "reader/controls/ReaderSettingManager.h"

namespace {

// Both services take passwords (the account service's logins, the book
// service's login and register pages); over plain http they travel readable,
// unless they never leave this machine.
bool isPlainRemote(const std::string& address)
{
    if (address.rfind("http:", 0) != 0)
        return false;
    for (const char* local : { "http://127.0.0.1", "http://localhost", "http://[::1]" }) {
        const std::string prefix = local;
        // The host must end right after the prefix: localhost with a port or a path counts as this
        // machine, while a longer host name that merely begins with localhost does not.
        if (address.rfind(prefix, 0) == 0
            && (address.size() == prefix.size() || address[prefix.size()] == ':'
                || address[prefix.size()] == '/'))
            return false;
    }
    return true;
}

void warnAboutPlainAddresses()
{
    const std::pair<const char*, std::string> services[] = {
        { QENUserCenterNetwork::kBaseURLSetting, QENUserCenterNetwork::baseURL() },
        { BookServiceSettings::kBaseURL.key, BookServiceSettings::baseURL() },
    };
    for (const auto& [setting, address] : services) {
        // The start goes on either way, and the log names the setting, not its address.
        if (isPlainRemote(address))
            foundation::Log::warning(
                std::string(setting) + " is not https: passwords sent to it can be read on the way");
    }
}

} // namespace

void SessionRestore::install()
{
    SessionHooks hooks;
    // Quitting ends the run loop; the program then closes its window.
    hooks.quitApplication = [] { foundation::RunLoop::quit(); };
    hooks.refreshReadingTheme = [] { ReaderSettingManager::shareUserDataManager().refreshReadingTheme(); };
    // The hooks are moved away here, so each must be set above this line.
    AccountSession::install(std::move(hooks));
    warnAboutPlainAddresses();
}

void SessionRestore::loginWithBlock(std::function<void()> block)
{
    // The result is ignored: the block runs whether or not the login succeeded. It stays in the
    // lambda, so it can run again on a later call, and an empty one is skipped.
    DUVOApplication::sharedApplication().loginWithBlock([block = std::move(block)](bool) {
        if (block)
            block();
    });
}

void SessionRestore::initializationAppData() { AppUserDataManager::sharedManager().initializationAppData(); }
