// DUVOApplication is the process-wide login session: the current User, how the
// user last logged in (the login style), the book-service identity (pass id,
// token, anonymous flag) kept in the keychain, and the restore of the stored
// login at every start. The keychain items win over the record's fields; a
// missing item is filled from the record the first time it is read. Tokens,
// cookies and access values are never logged.
//
// The restore and the adoption of logins talk to the book service and the
// object store, which sit above this library; those members are defined in
// account/session/ (library account_session), and a program that calls them
// links it. Everything else here needs only the platform and the account
// module. Main thread, except the identity and user accessors, which any
// thread may read.
#pragma once

#include "account/User.h"
#include "account/UserBalance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DUVOResponse;

class DUVOApplication {
public:
    using Text = std::optional<std::string>;
    // Always called with true.
    using LoginBlock = std::function<void(bool)>;

    static constexpr const char* kFolivoPassIdItem = "folivoPassId";
    static constexpr const char* kFolivoTokenItem = "folivoToken";
    static constexpr const char* kIsAutoRegisterItem = "folivoIs_auto_register";
    static constexpr const char* kUserLoginStyleKey = "kUserLoginStyle";
    // The keyed archive of an earlier form of the app; only ever read.
    static constexpr const char* kLegacyUserKey = "kUserDefault";
    static constexpr const char* kIapTransactionIdentifierKey = "kIapTransactionIdentifier";
    static constexpr const char* kIapProductIdentifierKey = "kIapProductIdentifier";
    // The agreement texts given to the account module (app resources, ".txt").
    static constexpr const char* kProtocolResource = "kavo服务协议";
    static constexpr const char* kStatementResource = "kavo隐私声明";
    // Posted on the main queue (no object, no user info) once after the
    // current user was replaced or stored: every place that shows the
    // balance, the VIP state or the sign-in state reads the record again.
    // Several changes in one turn of the run loop give one post.
    static constexpr const char* kUserDidChangeNotification = "DUVOUserDidChangeNotification";
    // Retries after the first attempt before a failure is shown or given up.
    static constexpr int kMaxRetries = 10;

    enum LoginStyle : std::int64_t {
        LoginStyleNone = 0, // no account yet
        LoginStyleAnonymous = 1, // anonymous book-service account
        LoginStyleAccount = 2, // account-service login, or the app's own login pages
        LoginStyleQQ = 3 // QQ login through the app's own chooser
    };

    // Where a recharge was started; the recharge pages leave by it.
    enum RechargeStyle {
        RechargeFromUserCenter = 0,
        RechargeFromReader = 1,
        RechargeFromPush = 2,
        RechargeFromVipPurchase = 3
    };

    // How the login screen is shown: pushed (popped after login) or presented.
    enum SelectLoginStyle { SelectLoginPushed = 0, SelectLoginPresented = 1 };

    static DUVOApplication& sharedApplication();

    // The current user; nullptr until a registration or login succeeded (or a
    // stored record was read at start). Changed in place on the main thread;
    // a change is kept, and announced, only after persistentUser().
    std::shared_ptr<User> user() const;
    void setUser(std::shared_ptr<User> user);

    // Keychain-backed identity. With the item missing, the user's field is
    // answered and stored as decimal text (the token only when it exists).
    // A setter answers false (and logs the item's name, never its value) when
    // the keychain did not keep the item: the next start would then read an
    // older identity.
    std::int64_t folivoPassId();
    [[nodiscard]] bool setFolivoPassId(std::int64_t passId);
    std::optional<std::string> folivoToken();
    // Nothing changes for a missing token.
    [[nodiscard]] bool setFolivoToken(const std::optional<std::string>& token);
    std::int64_t is_auto_register();
    [[nodiscard]] bool setIs_auto_register(std::int64_t isAutoRegister);

    // The user default "kUserLoginStyle"; missing reads as 0. Written at once;
    // false (and logged) when it did not reach the disk.
    std::int64_t userLoginStyle() const;
    [[nodiscard]] bool setUserLoginStyle(std::int64_t style);

    int rechargeStyle() const;
    void setRechargeStyle(int style);
    int selectLoginStyle() const { return m_selectLoginStyle; }
    void setSelectLoginStyle(int style) { m_selectLoginStyle = style; }
    bool syncRecentRead() const { return m_syncRecentRead; }
    void setSyncRecentRead(bool sync) { m_syncRecentRead = sync; }
    int registerFlag() const { return m_registerFlag; }
    int loginFlag() const { return m_loginFlag; }

    // The ids of a pending in-app purchase, in user defaults (written at once).
    Text transactionIdentifier() const;
    void setTransactionIdentifier(const Text& identifier);
    Text productIdentifier() const;
    void setProductIdentifier(const Text& identifier);

    // Gives the account module the app's configuration (once, when the
    // session is made).
    void initFDUserInfo();
    // Copies pass id, user name, phone, e-mail and cookie from the user into
    // QENUserInfo ("0" and nothing without a user).
    void setFDUserInfo();

    // Runs `use` with the user's account cookie once no renewal of it is under
    // way: at once when none is, else when the renewal has ended (renewed or
    // not). The account service refuses the cookie a renewal replaces, so a
    // request that names the account waits here. Main thread.
    void withAccountCookie(std::function<void(const Text& cookie)> use);

    // The legacy archive as a record, when the user default holds one.
    static std::shared_ptr<User> legacyUser();

    // ---- Defined in account/session/ (they need the book service and the store).

    // Restores the stored login by the login style; start-up calls it once.
    void loginWithBlock(LoginBlock block);
    // Anonymous registration with the book service (style 0).
    void autoRegister(LoginBlock block);
    // The book service's automatic login (style 1).
    void autoLogin(LoginBlock block);
    // The account service's automatic login (styles 2 and 3).
    void userCenterAutoLogin(LoginBlock block);
    // Renews the account cookie, then has the book service sync the account.
    void autoLoginFromUserCenterWithCookie(const Text& cookie);
    void syncDeruRavaUserCenterWithCookie(const Text& cookie, LoginBlock block);
    void autoLoginResponse(const DUVOResponse& response, LoginBlock block);
    // Copies phone, e-mail and user name from the account service.
    void syncWithUserCenterWithCookie(const Text& cookie);
    // Adopts a book-service login reply, keeping the current token in the
    // record; false when the keychain did not keep the reply's identity.
    [[nodiscard]] bool saveDataWithResponse(const DUVOResponse& response);
    // Takes the book-service fields of a login reply's record; its balance
    // goes through UserBalance with what the reply was `asked` for: taken as
    // it is for another account, by the rule for the same one.
    void persistentLoginedUserFromDeruRavaCenter(const User& other, const UserBalance::Asked& asked);
    void persistentLoginedUserFromUserCenter(const User& other);
    // Stores the user in the record's one row (copied now, written in order).
    void persistentUser();
    // "token", "passid" and "is_auto_register" of the reply's "data" into the
    // keychain; absent keys leave their items. False when an item was not kept.
    [[nodiscard]] bool setKeyChainData(const DUVOResponse& response);
    // Opens the login screen over the window's root.
    void selectLoginVCtrlToLogin();

private:
    DUVOApplication();
    std::int64_t integerItem(const char* item, std::int64_t User::*field);
    // Offline, the login is tried again at once while tries are left, and each
    // try answers its block; false when the network is there.
    bool retriedOffline(void (DUVOApplication::*login)(LoginBlock), const LoginBlock& block);
    // Posts kUserDidChangeNotification after the current event (once per turn).
    void announceUserChange();
    // The restore's renewal of the account cookie, from its request to its reply.
    void beginCookieRenewal() { ++m_cookieRenewals; }
    void endCookieRenewal();

    mutable std::mutex m_mutex;
    std::shared_ptr<User> m_user;
    int m_rechargeStyle = 0;
    int m_selectLoginStyle = 0;
    bool m_syncRecentRead = false;
    int m_registerFlag = 0;
    int m_loginFlag = 0;
    bool m_changeAnnounced = false; // under m_mutex
    int m_cookieRenewals = 0; // main thread, as the waiters below
    std::vector<std::function<void(const Text&)>> m_cookieWaiters;
};
