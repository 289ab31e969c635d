/*
 * Serves an account API over HTTP, keeping accounts, login cookies, verification codes and
 * sessions in one JSON value that is loaded at construction and saved to a file. Each request is
 * recorded first, then answered either by a scripted reply queued for its path or by the page and
 * endpoint code, which wraps endpoint results in a JSON envelope. Handler threads and the public
 * control methods share this state under one mutex. Flows build on earlier steps: a code must be
 * sent before it is checked, identity must be proven before a bound address changes, and password
 * recovery goes through its steps within one session.
 */
#include "tools/accountservice/AccountService.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscape.h"
#include "tools/accountservice/QQAuthorizePage.h"
#include "tools/standin/CaptchaImage.h"
#include "tools/standin/ScriptedReplies.h"
#include "tools/standin/ServiceState.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <strings.h>

namespace accountservice {

using foundation::Value;

namespace {

    constexpr const char* kDefaultQQAppId = "3806157249";
    constexpr const char* kSessionCookie = "sid";

    // "a=1; b=2" (one header or several) into name and value.
    std::map<std::string, std::string> parseCookies(const httplib::Request& request)
    {
        std::map<std::string, std::string> cookies;
        auto range = request.headers.equal_range("Cookie");
        for (auto it = range.first; it != range.second; ++it) {
            std::string_view rest = it->second;
            while (!rest.empty()) {
                const auto semicolon = rest.find(';');
                std::string_view piece = rest.substr(0, semicolon);
                while (!piece.empty() && piece.front() == ' ')
                    piece.remove_prefix(1);
                const auto eq = piece.find('=');
                if (eq != std::string_view::npos)
                    cookies.emplace(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
                // The last piece has no semicolon after it. Leaving here also matters for the next
                // step: npos + 1 wraps to 0, so nothing would be removed and the loop would not
                // end.
                if (semicolon == std::string_view::npos)
                    break;
                rest.remove_prefix(semicolon + 1);
            }
        }
        return cookies;
    }

    // Keeps the low eight bits of one random device draw per byte. Session ids use 12 bytes and
    // login cookies 16.
    std::string randomHex(int bytes)
    {
        std::random_device device;
        std::string raw;
        for (int i = 0; i < bytes; ++i)
            raw.push_back(static_cast<char>(device() & 0xff));
        return foundation::Crypto::hex(raw);
    }

    // Builds the text digit by digit rather than formatting a number, so leading zeros survive and
    // a code such as 004217 keeps its six characters.
    std::string randomDigits(int count)
    {
        std::random_device device;
        std::string digits;
        for (int i = 0; i < count; ++i)
            digits.push_back(static_cast<char>('0' + device() % 10));
        return digits;
    }

    // Passwords are kept only as a hash of the digest the login sends.
    std::string passwordHashOfDigest(const std::string& md5)
    {
        return foundation::Crypto::sha1Hex("pw:" + md5);
    }
    // For endpoints that receive the password as typed. Doing the MD5 step here gives the same
    // stored value as the digest sent to login, so a password set through registration, change or
    // recovery matches there. Changing either function makes stored passwords stop matching.
    std::string passwordHash(const std::string& typed)
    {
        return passwordHashOfDigest(foundation::Crypto::md5Hex(typed));
    }

    // Accepts exactly eleven ASCII digits starting with 1: 10000000000 passes, while 1000000000
    // (ten digits) and 20000000000 do not.
    bool isPhone(const std::string& text)
    {
        if (text.size() != 11 || text[0] != '1')
            return false;
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // Asks only for a single '@' with text on both sides: a@b passes, while @b, a@ and a@b@c fail.
    // The form of the domain is not examined.
    bool isEmail(const std::string& text)
    {
        const auto at = text.find('@');
        return at != std::string::npos && at > 0 && at + 1 < text.size()
            && text.find('@', at + 1) == std::string::npos;
    }

    // Turns a missing key, a value that is not text and an empty text alike into JSON null, so an
    // unset phone number is reported as null although newAccount stores it as "".
    Value textOrNull(const Value& account, const char* key)
    {
        auto found = account.find(key);
        if (found == account.end() || !found->is_string() || found->get<std::string>().empty())
            return nullptr;
        return *found;
    }

    // The code travels inside the JSON envelope and is not the HTTP status. Data left null makes
    // answer omit the "data" member altogether.
    struct Reply {
        int code = 200;
        std::string msg = "成功";
        Value data;
    };

    Reply fail(int code, std::string msg) { return { code, std::move(msg), Value() }; }

} // namespace

// HTTP header names ignore case, hence strcasecmp. With repeated headers the first one recorded is
// returned, and a missing header gives the same empty text as a blank one.
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    }
    return {};
}

// Tells an absent header from one sent with an empty value, which header() cannot do.
bool RecordedRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
        [&](const auto& header) { return strcasecmp(header.first.c_str(), name.c_str()) == 0; });
}

// Field names are compared exactly and the first match counts. A missing field reads as empty
// text, so the endpoints treat absent and blank fields the same way.
std::string RecordedRequest::formValue(const std::string& name) const
{
    for (const auto& [key, value] : form) {
        if (key == name)
            return value;
    }
    return {};
}

// The request helpers that touch `state` take no lock themselves; they rely on answer holding
// `mutex` while it runs them. A new public method that reads or changes these members has to lock
// first, as the existing ones do.
struct AccountService::Impl : standin::ServiceState {
    explicit Impl(std::filesystem::path folder)
        : data(std::move(folder))
    {
        load();
    }

    // Folder of the state file, the outbox and the avatar images. It is not changed after
    // construction, so avatarPath reads it without the lock.
    std::filesystem::path data;
    // Replies queued per path; answer asks here before it looks at cookies or endpoints.
    standin::ScriptedReplies<ScriptedReply> scripted;
    std::set<std::string> heldPaths; // under `mutex`
    // The replies waiting under a hold, oldest first; `let` goes once released.
    struct Held {
        std::string path;
        bool let = false;
    };
    // Points at Held objects on the stacks of waiting handler threads. Each handler removes its
    // own entry before it returns, so no pointer outlives its object.
    std::list<Held*> held; // under `mutex`
    // Grows with every request, including those given a scripted reply, until clearRequests
    // empties it.
    std::vector<RecordedRequest> recorded;
    std::string qqAppId = kDefaultQQAppId;
    // Forces a captcha for password logins and for phone codes, whatever their counters say.
    bool captchaAlways = false;
    // Seconds that now() adds to the system clock, so cookies and codes can be made to expire
    // without waiting.
    double clockOffset = 0;
    // The newest captcha text drawn for any session; the check itself uses the copy stored in the
    // session.
    std::string lastCaptcha;

    // "accounts", "codes" and "proofs" are arrays. "cookies" is keyed by the full cookie text,
    // "sessions" by session id, "loginFailures" by the name as typed and "codeCounts" by the
    // address a code went to. "nextId" is the id the next account will get.
    Value state;

    // --- state ---------------------------------------------------------------

    std::filesystem::path statePath() const { return data / kStateFileName; }

    void load()
    {
        state = Value::object();
        if (auto text = foundation::AtomicFile::read(statePath())) {
            // With exceptions turned off, malformed text parses to a discarded value, which is not
            // an object, so a damaged file leads to a fresh state instead of a failed start.
            Value parsed = Value::parse(*text, nullptr, false);
            if (parsed.is_object())
                state = std::move(parsed);
        }
        // Indexing creates a missing key as null, and the test then replaces null or a wrong type
        // with an empty container. Each part is repaired by itself, so the sound ones keep their
        // contents, and later code can index them without checking.
        for (const char* list : { "accounts", "codes", "proofs" }) {
            if (!state[list].is_array())
                state[list] = Value::array();
        }
        for (const char* map : { "cookies", "sessions", "loginFailures", "codeCounts" }) {
            if (!state[map].is_object())
                state[map] = Value::object();
        }
        // A fresh state therefore gives its first account the id 10001.
        if (!state["nextId"].is_number_integer())
            state["nextId"] = 10001;
    }

    // A failed write is logged and nothing more: the request is still answered and the change
    // stays in memory. A directory that could not be created shows up as such a failed write.
    void save()
    {
        std::error_code ignored;
        std::filesystem::create_directories(data, ignored);
        if (!foundation::AtomicFile::write(statePath(), state.dump(2)))
            foundation::Log::error("accountservice: cannot write its state file");
    }

    // Seconds since the epoch with fractions. Issue times and expiry checks both use it, so an
    // advanced clock affects them alike.
    double now() const
    {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count() + clockOffset;
    }

    // The pointer leads into the accounts array: edits through it change the stored account, and
    // adding another account may leave it dangling.
    Value* accountById(std::int64_t id)
    {
        for (auto& account : state["accounts"]) {
            if (account["id"] == id)
                return &account;
        }
        return nullptr;
    }

    // Refuses an empty value because unset phone and e-mail fields are stored as "", so an empty
    // search would otherwise return the first account without one. Keys that only some accounts
    // have, such as "passid", read as "" and are skipped in the same way.
    Value* accountWhere(const char* key, const std::string& value)
    {
        if (value.empty())
            return nullptr;
        for (auto& account : state["accounts"]) {
            if (account.value(key, "") == value)
                return &account;
        }
        return nullptr;
    }

    // An account name as typed: user name, phone number or e-mail address.
    Value* accountNamed(const std::string& name)
    {
        // The order settles clashes: if the text is the user name of one account and the phone
        // number of another, the user name wins.
        if (Value* found = accountWhere("username", name))
            return found;
        if (Value* found = accountWhere("phone", name))
            return found;
        return accountWhere("email", name);
    }

    // Raises nextId at once, so an id is not handed out twice. The returned reference points into
    // the array and holds only until the next account is added; callers fill in their fields right
    // away.
    Value& newAccount(const std::string& username)
    {
        const std::int64_t id = state["nextId"].get<std::int64_t>();
        state["nextId"] = id + 1;
        state["accounts"].push_back(Value { { "id", id }, { "username", username }, { "phone", "" },
            { "email", "" }, { "emailStatus", 0 }, { "password", "" }, { "avatar", "" } });
        return state["accounts"].back();
    }

    // The m part depends on whether the account has a password: account 10001 gets
    // uid=10001&m=300&t=... before one is set and m=100 afterwards. Checks look up the whole text
    // as a key and do not parse it, so the random t part is what tells two cookies of one account
    // apart.
    std::string issueCookie(const Value& account)
    {
        const bool hasPassword = !account.value("password", "").empty();
        const std::string cookie = "uid=" + std::to_string(account["id"].get<std::int64_t>())
            + "&m=" + (hasPassword ? "100" : "300") + "&t=" + randomHex(16);
        state["cookies"][cookie] = Value { { "account", account["id"] }, { "issued", now() } };
        return cookie;
    }

    void revokeCookie(const std::string& cookie) { state["cookies"].erase(cookie); }

    // The account of a cookie that is still inside its lifetime.
    Value* accountOfCookie(const std::string& cookie, double lifetime = kCookieLifetime)
    {
        auto found = state["cookies"].find(cookie);
        if (cookie.empty() || found == state["cookies"].end())
            return nullptr;
        // An age exactly equal to the lifetime still passes. An expired entry stays in the map
        // because authorize.php looks it up again under its own limit, kCookieRenewable.
        if (now() - (*found)["issued"].get<double>() > lifetime)
            return nullptr;
        return accountById((*found)["account"].get<std::int64_t>());
    }

    // Earlier codes for the same address remain valid until they are used or expire. The account
    // id is 0 for login and registration codes; takeCode has to be called with the same purpose
    // and id to find the code again.
    void sendCode(const std::string& to, const std::string& purpose, std::int64_t accountId = 0)
    {
        const std::string code = randomDigits(6);
        state["codes"].push_back(Value { { "to", to }, { "purpose", purpose }, { "code", code },
            { "account", accountId }, { "expires", now() + kCodeLifetime } });
        // Counts codes of all purposes per address; captchaNeededFor reads this number.
        state["codeCounts"][to] = state["codeCounts"].value(to, 0) + 1;
        // The outbox stands in for the SMS and mail gateways.
        std::ofstream(data / kOutboxFileName, std::ios::app)
            << Value { { "to", to }, { "purpose", purpose }, { "code", code } }.dump() << "\n";
    }

    // Finds a live code; `consume` uses it up.
    bool takeCode(const std::string& to, const std::string& purpose, const std::string& code, bool consume,
        std::int64_t accountId = 0)
    {
        // Address, purpose, code and account must all match, so a code sent for binding cannot be
        // used for login. The expiry moment itself still counts as live.
        auto& codes = state["codes"];
        for (auto it = codes.begin(); it != codes.end(); ++it) {
            if ((*it)["to"] == to && (*it)["purpose"] == purpose && (*it)["code"] == code && !code.empty()
                && (*it)["account"] == accountId && (*it)["expires"].get<double>() >= now()) {
                // Erasing invalidates the iterator, which is why the function returns directly
                // afterwards instead of continuing the loop.
                if (consume)
                    codes.erase(it);
                return true;
            }
        }
        return false;
    }

    // The first three codes to a number go out without a captcha. The fourth request finds a count
    // of 3 and needs one.
    bool captchaNeededFor(const std::string& phone) const
    {
        return captchaAlways || state["codeCounts"].value(phone, 0) >= 3;
    }

    // A captcha check uses the session's captcha up, right or wrong.
    bool captchaMatches(const std::string& sid, const std::string& typed)
    {
        // Indexing an unknown session id would create a null entry, hence the is_object tests
        // before reading and erasing.
        auto& session = state["sessions"][sid];
        const std::string expected = session.is_object() ? session.value("captcha", "") : "";
        if (session.is_object())
            session.erase("captcha");
        // After a check the stored text is gone and `expected` is empty. Without the first test, a
        // blank field would then count as a match.
        return !expected.empty() && typed == expected;
    }

    // --- endpoints -------------------------------------------------------------

    struct Call {
        // Refers to the copy held by answer, so a Call must not outlive that function.
        const RecordedRequest& request;
        std::string sid;
        std::string cookie; // "I"
        std::string field(const char* name) const { return request.formValue(name); }
    };

    // Gate for endpoints that need a login. The body receives a reference into the stored account,
    // so its edits are written out by the save that answer makes afterwards.
    Reply withAccount(const Call& call, const std::function<Reply(Value&)>& body)
    {
        Value* account = accountOfCookie(call.cookie);
        if (!account)
            return fail(401, "登录已失效，请重新登录");
        return body(*account);
    }

    static bool midMissing(const Call& call) { return call.field("mid").empty(); }

    // The order of the tests matters: exact paths come before the prefix tests, which would
    // otherwise catch them.
    Reply route(const Call& call)
    {
        const std::string& path = call.request.path;
        // Paths that work without a "mid" field. The test runs before the path is looked up, so an
        // unlisted path without it gets 400 and not 404. Calling rfind with position 0 checks for
        // a prefix only.
        const bool needsMid = path != "/clientapi/login.php" && path != "/clientapi/qq/remote.php"
            && path != "/clientapi/authorize.php" && path != "/clientapi/authorize/upgrade.php"
            && path != "/clientapi/user/info.php" && path != "/clientapi/password.php"
            && path != "/clientapi/find/type.php" && path.rfind("/clientapi/avatar/", 0) != 0;
        if (needsMid && midMissing(call))
            return fail(400, "项目参数错误");

        if (path == "/clientapi/login.php")
            return login(call);
        if (path == "/clientapi/qq/remote.php")
            return qqLogin(call);
        if (path == "/clientapi/check/phoneStatus") {
            if (!isPhone(call.field("phone")))
                return fail(400, "手机号格式错误");
            return { 200, "成功",
                Value { { "status", accountWhere("phone", call.field("phone")) ? 1 : 0 } } };
        }
        // Here 200 says that a captcha is needed and 201 that it is not, so 201 is an ordinary
        // answer even though fail builds it.
        if (path == "/clientapi/check/isEnableShowCaptcha")
            return captchaNeededFor(call.field("phone")) ? Reply { 200, "请输入验证码", Value() }
                                                         : fail(201, "无需验证码");
        if (path == "/clientapi/phone/sendLoginCode")
            return sendPhoneCode(call, "login", true);
        // An unregistered number and a wrong code get the same reply. The code is used up on
        // success.
        if (path == "/clientapi/phone/login") {
            Value* account = accountWhere("phone", call.field("phone"));
            if (!account || !takeCode(call.field("phone"), "login", call.field("verify_code"), true))
                return fail(405, "验证码错误");
            return loggedIn(*account);
        }
        if (path == "/clientapi/phone/sendRegCode/quick" || path == "/clientapi/phone/sendRegCode/")
            return sendPhoneCode(call, "register", false);
        if (path == "/clientapi/phone/quickReg") {
            const std::string phone = call.field("phone");
            // Tested before takeCode, so a number that is already registered does not use up its
            // code.
            if (accountWhere("phone", phone))
                return fail(301, "该手机号已注册");
            if (!takeCode(phone, "register", call.field("verify_code"), true))
                return fail(405, "验证码错误");
            // The phone number also serves as the user name. No password is set, so the cookie
            // issued here carries m=300 until setPassword is called.
            Value& account = newAccount(phone);
            account["phone"] = phone;
            return loggedIn(account);
        }
        if (path == "/clientapi/authorize.php") {
            // Accepts cookies by the renewal limit instead of the normal lifetime and swaps them
            // for a new one. The account pointer stays valid because revoking touches only the
            // cookie map.
            Value* account = accountOfCookie(call.cookie, kCookieRenewable);
            if (!account)
                return fail(401, "登录已过期，请重新登录");
            revokeCookie(call.cookie);
            return loggedIn(*account);
        }
        if (path == "/clientapi/authorize/upgrade.php")
            return upgrade(call);
        if (path == "/clientapi/user/info.php")
            return withAccount(call, [](Value& account) {
                return Reply { 200, "成功",
                    Value { { "phone", textOrNull(account, "phone") },
                        { "email", textOrNull(account, "email") },
                        { "username", textOrNull(account, "username") },
                        { "email_status", account.value("emailStatus", 0) }, { "id", account["id"] } } };
            });
        // Leaves the code in place, because reg/phone.php has to present the same one again and
        // uses it up there.
        if (path == "/clientapi/phone/checkRegCode.php")
            return takeCode(call.field("phone"), "register", call.field("verify_code"), false)
                ? Reply {}
                : fail(405, "验证码错误");
        if (path == "/clientapi/reg/phone.php")
            return registerWithPassword(call);
        // What remains under these two prefixes concerns the addresses of a logged-in account. The
        // phone login and registration paths above need no cookie and must stay ahead of this
        // test.
        if (path.rfind("/clientapi/phone/", 0) == 0 || path.rfind("/clientapi/email/", 0) == 0)
            return withAccount(call, [&](Value& account) { return binding(call, account); });
        if (path == "/clientapi/password/setPassword")
            return withAccount(call, [&](Value& account) {
                if (!account.value("password", "").empty())
                    return fail(408, "已设置过密码");
                if (call.field("password").size() < 6)
                    return fail(400, "密码至少6位");
                // The cookie encodes whether a password exists, so the old one is withdrawn and
                // replaced once the password is stored.
                account["password"] = passwordHash(call.field("password"));
                revokeCookie(call.cookie);
                return loggedIn(account);
            });
        if (path == "/clientapi/password.php")
            return withAccount(call, [&](Value& account) {
                // An account without a password has "" stored, which equals no hash, so it gets
                // 402 here and has to use setPassword first.
                if (account.value("password", "") != passwordHash(call.field("password")))
                    return fail(402, "原密码错误");
                if (call.field("password_new").size() < 6)
                    return fail(400, "密码至少6位");
                account["password"] = passwordHash(call.field("password_new"));
                return Reply { 200, "密码已修改", Value() };
            });
        if (path.rfind("/clientapi/find/", 0) == 0)
            return recovery(call);
        if (path == "/clientapi/avatar/url.php")
            return withAccount(call, [&](Value& account) {
                const std::string file = account.value("avatar", "");
                return Reply { 200, "成功",
                    Value { { "url", file.empty() ? "" : baseUrl() + "/avatar/" + file } } };
            });
        return fail(404, "接口不存在");
    }

    std::string baseUrl() const { return server.origin(); }

    // Adds a cookie on every call. Cookies issued before remain valid unless the caller revokes
    // them, so one account can be logged in several times.
    Reply loggedIn(Value& account) { return { 200, "成功", Value { { "I", issueCookie(account) } } }; }

    // Failures are counted by the name as typed, whether or not it belongs to an account. One
    // wrong password makes the count 1, so the next attempt under that name needs a captcha; a
    // success removes the count.
    Reply login(const Call& call)
    {
        const std::string name = call.field("username");
        const bool needsCaptcha = captchaAlways || state["loginFailures"].value(name, 0) > 0;
        if (needsCaptcha && !captchaMatches(call.sid, call.field("captcha_code")))
            return fail(304, "请输入正确的图形验证码");
        Value* account = accountNamed(name);
        // An unknown name, an account without a password and a wrong password all give the same
        // reply and all raise the count. The field already holds the digest, so it is not hashed
        // with MD5 again.
        if (!account || account->value("password", "").empty()
            || (*account)["password"] != passwordHashOfDigest(call.field("password"))) {
            state["loginFailures"][name] = state["loginFailures"].value(name, 0) + 1;
            return fail(402, "用户名或密码错误");
        }
        state["loginFailures"].erase(name);
        return loggedIn(*account);
    }

    Reply qqLogin(const Call& call)
    {
        if (call.field("appid") != qqAppId)
            return fail(400, "应用不存在");
        const std::string token = call.field("access_token");
        if (token.empty())
            return fail(400, "授权失败");
        const std::string openId = QQAuthorizePage::openIdOfToken(token, state);
        Value* account = accountWhere("qqOpenId", openId);
        // The first login with an open id creates the account. Its user name takes just the first
        // eight characters, so later logins search by the full id in "qqOpenId".
        if (!account) {
            account = &newAccount("qq_" + openId.substr(0, 8));
            (*account)["qqOpenId"] = openId;
        }
        return loggedIn(*account);
    }

    // The first call with a given passid creates the account and fixes its access value, stored as
    // a hash; later calls must send the same value. A passid of 42 yields the user name p42.
    Reply upgrade(const Call& call)
    {
        const std::string passid = call.field("passid");
        const std::string access = call.field("access");
        if (passid.empty() || access.empty() || !std::all_of(passid.begin(), passid.end(), ::isdigit))
            return fail(400, "参数错误");
        const std::string accessHash = foundation::Crypto::sha1Hex("access:" + access);
        Value* account = accountWhere("passid", passid);
        if (!account) {
            account = &newAccount("p" + passid);
            (*account)["passid"] = passid;
            (*account)["access"] = accessHash;
        } else if ((*account)["access"] != accessHash) {
            return fail(403, "授权失败");
        }
        return loggedIn(*account);
    }

    // Login codes need a registered number and registration codes an unregistered one, which
    // `mustExist` selects. The captcha is checked last, so a request refused for another reason
    // does not use it up.
    Reply sendPhoneCode(const Call& call, const char* purpose, bool mustExist)
    {
        const std::string phone = call.field("phone");
        if (!isPhone(phone))
            return fail(400, "手机号格式错误");
        const bool exists = accountWhere("phone", phone) != nullptr;
        if (mustExist && !exists)
            return fail(403, "该手机号未注册");
        if (!mustExist && exists)
            return fail(301, "该手机号已注册");
        if (captchaNeededFor(phone) && !captchaMatches(call.sid, call.field("captcha_code")))
            return fail(304, "请输入正确的图形验证码");
        sendCode(phone, purpose);
        return { 200, "验证码已发送", Value() };
    }

    Reply registerWithPassword(const Call& call)
    {
        const std::string phone = call.field("phone");
        if (accountWhere("phone", phone))
            return fail(301, "该手机号已注册");
        // Comes before takeCode, so a password that is too short does not cost the user the code.
        // The length counts bytes, not characters.
        if (call.field("password").size() < 6)
            return fail(400, "密码至少6位");
        if (!takeCode(phone, "register", call.field("verify_code"), true))
            return fail(405, "验证码错误");
        Value& account = newAccount(phone);
        account["phone"] = phone;
        account["password"] = passwordHash(call.field("password"));
        // Returns the new id without a login cookie; the client logs in with a separate call.
        return { 200, "注册成功", Value { { "id", account["id"] } } };
    }

    // Codes and bindings of phone numbers and e-mail addresses.
    Reply binding(const Call& call, Value& account)
    {
        const std::string& path = call.request.path;
        const std::int64_t id = account["id"].get<std::int64_t>();
        const bool phone = path.rfind("/clientapi/phone/", 0) == 0;
        // The same word names the form field, the account key and the end of the code purpose,
        // which lets one function serve phone numbers and e-mail addresses.
        const char* kind = phone ? "phone" : "email";
        const std::string action = path.substr(path.rfind('/') + 1);
        const std::string address = call.field(kind);
        const std::string bound = account.value(kind, "");
        const std::string code = call.field("verify_code");
        auto validAddress = [&] { return phone ? isPhone(address) : isEmail(address); };
        // The account's own address does not count as taken, so sending the current one again
        // passes this check.
        auto takenByOther = [&] {
            Value* owner = accountWhere(kind, address);
            return owner && (*owner)["id"] != id;
        };
        // Looks for a proof left by checkVerifyCode.php with the same code. An empty `via` accepts
        // a proof made through either phone or e-mail.
        auto hasProof = [&](const std::string& via) {
            for (const auto& proof : state["proofs"]) {
                if (proof["account"] == id && proof["code"] == code && (via.empty() || proof["via"] == via))
                    return true;
            }
            return false;
        };

        if (action == "sendBindCode.php" || action == "sendEditCode.php") {
            if (!validAddress())
                return fail(400, phone ? "手机号格式错误" : "邮箱格式错误");
            if (takenByOther())
                return fail(301, phone ? "该手机号已被绑定" : "该邮箱已被绑定");
            if (action == "sendBindCode.php" && !bound.empty())
                return fail(406, phone ? "已绑定手机" : "已绑定邮箱");
            if (action == "sendEditCode.php") {
                // A phone change takes any proof of the account, so `from` stays empty. An e-mail
                // change must name the channel that was verified.
                const std::string from = phone ? "" : call.field("from");
                if (!phone && from != "phone" && from != "email")
                    return fail(400, "参数错误");
                if (!hasProof(from))
                    return fail(405, "请先验证身份");
            }
            // Gives purposes such as bind-phone or edit-email. Together with the account id they
            // tie the code to this one operation.
            sendCode(address, std::string(action == "sendBindCode.php" ? "bind-" : "edit-") + kind, id);
            return { 200, "验证码已发送", Value() };
        }
        // Goes to the address already bound and ignores any address in the request, since it is
        // meant to prove control of the existing one.
        if (action == "sendVerifyCode.php") {
            if (bound.empty())
                return fail(407, phone ? "未绑定手机" : "未绑定邮箱");
            sendCode(bound, std::string("verify-") + kind, id);
            return { 200, "验证码已发送", Value() };
        }
        if (action == "checkVerifyCode.php") {
            if (!takeCode(bound, std::string("verify-") + kind, code, true, id))
                return fail(405, "验证码错误");
            // The code is used up at this point, so the proof records it. sendEditCode.php expects
            // the same code in its request and finds it here.
            state["proofs"].push_back(Value { { "account", id }, { "code", code }, { "via", kind } });
            return { 200, "验证成功", Value() };
        }
        if (action == "bind.php" || action == "edit.php") {
            const std::string purpose = std::string(action == "bind.php" ? "bind-" : "edit-") + kind;
            if (action == "bind.php" && !bound.empty())
                return fail(406, phone ? "已绑定手机" : "已绑定邮箱");
            // Repeated although the send step tested it too, because another account may have
            // bound the address in the meantime.
            if (takenByOther())
                return fail(301, phone ? "该手机号已被绑定" : "该邮箱已被绑定");
            if (!takeCode(address, purpose, code, true, id))
                return fail(405, "验证码错误");
            account[kind] = address;
            if (!phone)
                account["emailStatus"] = 1;
            // A finished change drops all proofs of the account, so the next change starts with a
            // new verification.
            if (action == "edit.php")
                std::erase_if(state["proofs"].get_ref<Value::array_t&>(),
                    [id](const Value& proof) { return proof["account"] == id; });
            return { 200, "绑定成功", Value() };
        }
        return fail(404, "接口不存在");
    }

    // Progress is kept in the session: type.php stores "findAccount", checkcode.php stores
    // "verified", and find.php accepts a new password only with both. Apart from type.php, each
    // path gives 409 until an account has been chosen.
    Reply recovery(const Call& call)
    {
        const std::string& path = call.request.path;
        Value& session = state["sessions"][call.sid];
        if (!session.is_object())
            session = Value::object();
        if (path == "/clientapi/find/type.php") {
            if (!captchaMatches(call.sid, call.field("captcha_code")))
                return fail(304, "请输入正确的图形验证码");
            Value* account = accountNamed(call.field("username"));
            if (!account)
                return fail(404, "账号不存在");
            state["sessions"][call.sid]["findAccount"] = (*account)["id"];
            return { 200, "成功",
                Value {
                    { "phone", account->value("phone", "") }, { "email", account->value("email", "") } } };
        }
        Value* account = session.contains("findAccount")
            ? accountById(session["findAccount"].get<std::int64_t>())
            : nullptr;
        if (!account)
            return fail(409, "请先验证账号");
        const std::string from = call.field("from");
        if (from != "phone" && from != "email")
            return fail(400, "参数错误");
        const std::string to = account->value(from, "");
        if (to.empty())
            return fail(407, from == "phone" ? "未绑定手机" : "未绑定邮箱");
        const std::int64_t id = (*account)["id"].get<std::int64_t>();
        if (path == "/clientapi/find/sendcode.php") {
            sendCode(to, "find", id);
            return { 200, "验证码已发送", Value() };
        }
        if (path == "/clientapi/find/checkcode.php") {
            if (!takeCode(to, "find", call.field("code"), true, id))
                return fail(405, "验证码错误");
            // The code is already used up and cannot be checked again, so the pair of channel and
            // code is remembered for find.php to compare.
            session["verified"] = Value { { "from", from }, { "code", call.field("code") } };
            return { 200, "验证成功", Value() };
        }
        if (path == "/clientapi/find/find.php") {
            const Value expected { { "from", from }, { "code", call.field("code") } };
            // Without an earlier checkcode.php the stored value reads as null, which never equals
            // the expected object.
            if (session.value("verified", Value()) != expected)
                return fail(405, "验证码错误");
            if (call.field("password").size() < 6)
                return fail(400, "密码至少6位");
            (*account)["password"] = passwordHash(call.field("password"));
            // Ends the recovery, so the verified pair cannot serve a second reset. `session`
            // refers to the erased entry and must not be used after this; the client gets a new
            // session id with its next request.
            state["sessions"].erase(call.sid);
            return { 200, "密码已重置", Value() };
        }
        return fail(404, "接口不存在");
    }

    // --- HTTP ------------------------------------------------------------------

    RecordedRequest record(const httplib::Request& request)
    {
        RecordedRequest seen;
        seen.method = request.method;
        seen.target = request.target;
        // Cut from the raw target, so escapes in the path stay as sent: /a?x=1 gives /a, and a
        // target without a query is kept whole.
        seen.path = request.target.substr(0, request.target.find('?'));
        for (const auto& [name, value] : request.headers)
            seen.headers.emplace_back(name, value);
        seen.body = request.body;
        // A prefix test, so a charset after the type does no harm. For other content types the
        // form stays empty and formValue returns empty text.
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            seen.form = foundation::PercentEscape::formFields(request.body);
        for (const auto& [name, file] : request.files)
            seen.files.push_back({ file.name, file.filename, file.content_type, file.content });
        return seen;
    }

    // The response is complete before the hold is looked at, so a held request has already been
    // recorded and has already changed the state; only its delivery waits.
    void handle(const httplib::Request& request, httplib::Response& response) override
    {
        answer(request, response);
        const std::string path = request.target.substr(0, request.target.find('?'));
        std::unique_lock lock(mutex);
        if (!heldPaths.contains(path))
            return;
        Held waiting { path };
        held.push_back(&waiting);
        changed.notify_all();
        // Three things end the wait: the service stopping, releaseOldestHeld marking this entry,
        // or the hold on the path being lifted. The mutex is free during the wait, so other
        // requests go on, and it is held again for the removal below.
        changed.wait(lock, [&] { return stopped || waiting.let || !heldPaths.contains(path); });
        held.remove(&waiting);
    }

    void answer(const httplib::Request& request, httplib::Response& response)
    {
        RecordedRequest seen = record(request);
        std::unique_lock lock(mutex);
        recorded.push_back(seen);
        // Scripted replies return before sessions and endpoints are reached, so they neither set a
        // cookie nor change the state.
        if (auto reply = scripted.next(seen.path)) {
            // Keeps the client waiting until the service is stopped, with the mutex released
            // meanwhile.
            if (reply->stalled)
                changed.wait(lock, [this] { return stopped; });
            response.status = reply->status;
            for (const auto& [name, value] : reply->headers)
                response.set_header(name, value);
            response.set_content(reply->body, reply->contentType.c_str());
            return;
        }

        const auto cookies = parseCookies(request);
        Call call { seen, {}, {} };
        // A session id counts only if the state knows it; any other value sent by the client is
        // ignored.
        if (auto found = cookies.find(kSessionCookie);
            found != cookies.end() && state["sessions"].contains(found->second))
            call.sid = found->second;
        // Reached without a session cookie and also with an outdated one, such as after a finished
        // recovery. From here on the session id is not empty, which the captcha and recovery code
        // depend on.
        if (call.sid.empty()) {
            call.sid = randomHex(12);
            state["sessions"][call.sid] = Value::object();
            response.set_header(
                "Set-Cookie", std::string(kSessionCookie) + "=" + call.sid + "; Path=/; HttpOnly");
        }
        if (auto found = cookies.find("I"); found != cookies.end())
            call.cookie = found->second;

        if (seen.method == "GET" && seen.path == "/captcha.php") {
            // A session holds one captcha at a time, so fetching a new image makes the text of the
            // previous one useless.
            lastCaptcha = standin::CaptchaImage::randomText();
            state["sessions"][call.sid]["captcha"] = lastCaptcha;
            save();
            response.set_content(
                standin::CaptchaImage::png(lastCaptcha, std::random_device()()), "image/png");
            foundation::Log::info("accountservice: GET /captcha.php");
            return;
        }
        if (seen.path == QQAuthorizePage::kPath) {
            // The query is taken from the raw target because the recorded path has it cut off.
            // Without a '?' the page gets no query fields.
            const auto query = seen.target.find('?');
            const PageAnswer answer = QQAuthorizePage::answer(seen.method,
                foundation::PercentEscape::formFields(query == std::string::npos
                        ? std::string_view()
                        : std::string_view(seen.target).substr(query + 1)),
                seen.form, qqAppId, state);
            save();
            response.status = answer.status;
            if (!answer.location.empty())
                response.set_header("Location", answer.location);
            response.set_content(answer.body, answer.contentType.c_str());
            foundation::Log::info(
                "accountservice: " + seen.method + " " + seen.path + " " + std::to_string(answer.status));
            return;
        }
        if (seen.method == "GET" && seen.path.rfind("/avatar/", 0) == 0) {
            // Eight is the length of "/avatar/", so /avatar/10001.jpg leaves 10001.jpg.
            const std::string name = seen.path.substr(8);
            // Empty names, names with a slash and names starting with a dot, such as .., are
            // refused before the disk is read and get the same 404 as a missing file.
            auto text = name.find('/') == std::string::npos && !name.empty() && name[0] != '.'
                ? foundation::AtomicFile::read(data / kAvatarFolder / name)
                : std::nullopt;
            response.status = text ? 200 : 404;
            if (text)
                response.set_content(*text, "image/jpeg");
            return;
        }

        Reply reply;
        if (seen.path == "/clientapi/avatar/upload.php") {
            reply = withAccount(call, [&](Value& account) {
                if (seen.method != "POST" || !request.has_file("uploadFile"))
                    return fail(400, "没有上传文件");
                const auto file = request.get_file_value("uploadFile");
                // Named after the account id, so a new upload replaces the old picture and its
                // address stays the same.
                const std::string name = std::to_string(account["id"].get<std::int64_t>()) + ".jpg";
                std::error_code ignored;
                std::filesystem::create_directories(data / kAvatarFolder, ignored);
                if (!foundation::AtomicFile::write(data / kAvatarFolder / name, file.content))
                    return fail(500, "保存失败");
                // Set only after the write succeeded, so a failed upload leaves the account as it
                // was.
                account["avatar"] = name;
                return Reply { 200, "上传成功", Value { { "url", baseUrl() + "/avatar/" + name } } };
            });
        } else if ((seen.method == "GET") != (seen.path == "/clientapi/user/info.php")) {
            // user/info.php has to be called with GET and the other endpoints must not be. Either
            // mismatch ends here, before route can change anything.
            reply = fail(405, "请求方式错误");
        } else {
            reply = route(call);
        }
        // Failed calls are saved too, because they can change the state: a wrong password raises a
        // counter and a wrong captcha is used up.
        save();
        Value envelope { { "code", reply.code }, { "msg", reply.msg } };
        if (!reply.data.is_null())
            envelope["data"] = reply.data;
        response.set_content(envelope.dump(), "application/json");
        foundation::Log::info(
            "accountservice: " + seen.method + " " + seen.path + " " + std::to_string(reply.code));
    }
};

// Creating Impl loads the stored state, so the accounts are in place before the request handler is
// registered.
AccountService::AccountService(std::filesystem::path dataFolder)
    : m_impl(std::make_unique<Impl>(std::move(dataFolder)))
{
    m_impl->server.handleAllOneRequestPerConnection(m_impl->handler());
}

// Stops before the members go away, because handler threads use the mutex and the state inside
// m_impl.
AccountService::~AccountService() { stop(); }

int AccountService::start(int port) { return m_impl->start(port); }

void AccountService::stop() { m_impl->stop(); }

void AccountService::redirectEveryRoute(std::string origin, int status)
{
    m_impl->redirectEveryRoute(std::move(origin), status);
}

std::size_t AccountService::redirectedCount() const { return m_impl->redirectedCount(); }

int AccountService::port() const { return m_impl->server.port(); }

std::string AccountService::baseUrl() const { return m_impl->baseUrl(); }

void AccountService::setQQAppId(std::string appId)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->qqAppId = std::move(appId);
}

void AccountService::setCaptchaAlwaysRequired(bool required)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->captchaAlways = required;
}

// Steps add up: 60 and then 30 put the clock 90 seconds ahead.
void AccountService::advanceClock(double seconds)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->clockOffset += seconds;
}

// Ending a hold frees every reply waiting on that path, since the waiting handlers test heldPaths
// again when woken. Notifying after the lock is released lets them take the mutex at once.
void AccountService::holdReplies(const std::string& path, bool hold)
{
    {
        std::lock_guard lock(m_impl->mutex);
        if (hold)
            m_impl->heldPaths.insert(path);
        else
            m_impl->heldPaths.erase(path);
    }
    m_impl->changed.notify_all();
}

// Returns false if no reply is waiting on the path. Entries already let go are passed over,
// because their thread may not have removed them yet; two quick calls therefore free two different
// replies.
bool AccountService::releaseOldestHeld(const std::string& path)
{
    {
        std::lock_guard lock(m_impl->mutex);
        auto& held = m_impl->held;
        auto oldest = std::find_if(held.begin(), held.end(),
            [&](const Impl::Held* reply) { return reply->path == path && !reply->let; });
        if (oldest == held.end())
            return false;
        (*oldest)->let = true;
    }
    m_impl->changed.notify_all();
    return true;
}

// Counts all paths together, including a reply that was just let go and whose thread has not woken
// yet.
std::size_t AccountService::heldReplies() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->held.size();
}

void AccountService::queueReply(const std::string& path, ScriptedReply reply)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->scripted.queue(path, std::move(reply));
}

// Returns a copy made under the lock, so the caller can read it while further requests arrive.
std::vector<RecordedRequest> AccountService::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

void AccountService::clearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorded.clear();
}

// Reads the file and not memory, so codes from earlier runs on the same folder appear as well. The
// lock keeps sendCode from appending during the read, and lines that do not parse to an object are
// skipped.
std::vector<SentCode> AccountService::outbox() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<SentCode> sent;
    std::ifstream file(m_impl->data / kOutboxFileName);
    std::string line;
    while (std::getline(file, line)) {
        Value entry = Value::parse(line, nullptr, false);
        if (entry.is_object())
            sent.push_back({ entry.value("to", ""), entry.value("purpose", ""), entry.value("code", "") });
    }
    return sent;
}

// The outbox is in sending order, so the last match is the newest code; without a match the result
// is empty. No lock is taken here because outbox() takes it.
std::string AccountService::lastCodeTo(const std::string& to) const
{
    std::string code;
    for (const auto& sent : outbox()) {
        if (sent.to == to)
            code = sent.code;
    }
    return code;
}

std::string AccountService::lastCaptcha() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->lastCaptcha;
}

// Uses the same naming as the upload and does not check that the file exists.
std::filesystem::path AccountService::avatarPath(std::int64_t accountId) const
{
    return m_impl->data / kAvatarFolder / (std::to_string(accountId) + ".jpg");
}

} // namespace accountservice
