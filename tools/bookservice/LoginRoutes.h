#pragma once

// The book service's own accounts, for the app's login chooser, login and
// register pages: "login.captcha" (a PNG of four digits at the host's root,
// tied to the caller by a "captcha_id" cookie), "login.register2" (user name,
// plain password and that captcha), "login.login2" (user name and the MD5 hex
// of the password) and "login.qqLogin2" (any non-empty QQ access token).
// Accounts and the next pass id are kept beside the service's state file
// ("<state>-logins.json"), so a stored session outlives a restart; without a
// state file they live in memory. Handlers run on the server's threads, so
// the state is locked.

#include <memory>
#include <mutex>
#include <string>

#include "tools/bookservice/SideMenuRoutes.h"

namespace bookservice {

class BookData;

class LoginAccounts : public std::enable_shared_from_this<LoginAccounts> {
public:
    // Pass ids of these accounts start here, apart from anonymous and account-service ones.
    static constexpr long long kPassIdBase = 900000;

    // `fill` adds the account's state (balance, sign-in, VIP) to a login's record.
    void addRoutes(BookData& data, UserInfoFiller fill = {});
    // The text of the last captcha drawn, for tests that type it as a user would.
    std::string lastCaptcha() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace bookservice
