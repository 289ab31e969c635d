/*
 * Keeps the accounts behind four login routes, whose handlers share one State and take its mutex.
 * A captcha is stored under the id in the caller's cookie; registering must quote its text, uses
 * it up, gives out the next pass id and saves the accounts. Password login compares the stored
 * hash with the one sent, and QQ login derives a user name from the token and makes its account on
 * first use. Each success ends in loggedIn(), which builds the record and lets the filler add to
 * it.
 */
#include "tools/bookservice/LoginRoutes.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "tools/bookservice/BookData.h"
#include "tools/standin/CaptchaImage.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

using foundation::Value;

namespace bookservice {

namespace {

    constexpr const char* kCaptchaCookie = "captcha_id";

    // Walks "a=1; captcha_id=0f" pair by pair and returns "0f". The '=' belongs to the test, so
    // "captcha_id2" does not match; no match gives an empty string.
    std::string cookieValue(const RecordedRequest& request, const std::string& name)
    {
        const std::string header = request.header("Cookie");
        std::size_t at = 0;
        while (at < header.size()) {
            auto end = header.find(';', at);
            if (end == std::string::npos)
                end = header.size();
            std::string pair = header.substr(at, end - at);
            pair.erase(0, pair.find_first_not_of(' '));
            if (pair.rfind(name + "=", 0) == 0)
                return pair.substr(name.size() + 1);
            at = end + 1;
        }
        return {};
    }

    // UTF-8 characters, as the app's pages count them.
    std::size_t characters(const std::string& text)
    {
        std::size_t count = 0;
        // Bytes of the form 10xxxxxx continue a character and are skipped, so the 9 bytes of "验证码"
        // count as 3.
        for (unsigned char byte : text)
            count += (byte & 0xC0) != 0x80;
        return count;
    }

} // namespace

struct LoginAccounts::State {
    struct Account {
        long long passid = 0;
        std::string passwordHash; // MD5 hex, as login2 sends it
    };
    mutable std::mutex mutex;
    std::mt19937 random { std::random_device {}() };
    // Not written by save(), so a restart forgets them and the page needs a new picture.
    std::map<std::string, std::string> captchas; // captcha id -> text
    std::map<std::string, Account> accounts; // user name -> account
    std::string lastCaptcha;
    long long nextPassId = kPassIdBase;
    UserInfoFiller fill;
    // Where accounts outlive the service (empty: in memory only).
    std::filesystem::path file;

    void load()
    {
        if (file.empty())
            return;
        auto text = foundation::AtomicFile::read(file);
        if (!text)
            return;
        // Text that does not parse gives a value that is no object, so the service then starts
        // without accounts.
        const Value saved = Value::parse(*text, nullptr, false);
        if (!saved.is_object())
            return;
        // The larger value wins, so a saved counter below kPassIdBase cannot pull new ids under
        // it.
        if (const auto next = saved.find("nextPassId"); next != saved.end() && next->is_number_integer())
            nextPassId = std::max(nextPassId, next->get<long long>());
        if (const auto all = saved.find("accounts"); all != saved.end() && all->is_object()) {
            for (const auto& [name, account] : all->items()) {
                if (!account.is_object())
                    continue;
                const long long passid = account.value("passid", 0LL);
                accounts[name] = { passid, account.value("password", "") };
                // An id handed out is never handed out again, whatever the saved counter says.
                nextPassId = std::max(nextPassId, passid + 1);
            }
        }
    }

    // Under `mutex`, after each new account.
    void save() const
    {
        if (file.empty())
            return;
        Value all = Value::object();
        for (const auto& [name, account] : accounts)
            all[name] = Value { { "passid", account.passid }, { "password", account.passwordHash } };
        const Value saved { { "nextPassId", nextPassId }, { "accounts", std::move(all) } };
        // A failed write is only logged: the new account still works until the service ends.
        if (!foundation::AtomicFile::write(file, saved.dump(1)))
            foundation::Log::error("bookservice: cannot write its accounts file");
    }

    Answer loggedIn(const std::string& userName, long long passid)
    {
        // The token depends on the pass id alone (900000 gives "book-token-900000"), so it stays
        // the same over logins and restarts.
        Value record { { "passid", passid }, { "is_auto_register", 0 },
            { "token", "book-token-" + std::to_string(passid) }, { "username", userName },
            { "nickname", userName }, { "currency_total", 0 } };
        // Runs with `mutex` held and after the defaults are set, so it can replace values such as
        // `currency_total` but must not call lastCaptcha(), which would lock the same mutex again.
        if (fill)
            fill(std::to_string(passid), record);
        return BookData::jsonAnswer(
            Value { { "status", 1 }, { "code", 0 }, { "message", "" }, { "data", record } });
    }

    Answer captcha(const RecordedRequest& request)
    {
        std::lock_guard lock(mutex);
        const std::string text = standin::CaptchaImage::randomText();
        std::string id = cookieValue(request, kCaptchaCookie);
        // A caller's id is kept if it is 1 to 32 lowercase hex digits, so nothing else is echoed
        // into the Set-Cookie header; otherwise 16 characters of a hash replace it.
        if (id.empty() || id.size() > 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos)
            id = foundation::Crypto::md5Hex(std::to_string(random()) + text).substr(0, 16);
        // A known id gets the new text in place of the old, so only its latest picture counts.
        captchas[id] = text;
        lastCaptcha = text;
        Answer answer;
        answer.contentType = "image/png";
        answer.body = standin::CaptchaImage::png(text, static_cast<std::uint32_t>(random()), 100, 40);
        answer.headers.emplace_back("Set-Cookie", std::string(kCaptchaCookie) + "=" + id + "; Path=/");
        return answer;
    }

    Answer registerAccount(const RecordedRequest& request)
    {
        const std::string userName = BookData::paramText(request, "username");
        const std::string password = BookData::paramText(request, "password");
        const std::string code = BookData::paramText(request, "vcode");
        std::lock_guard lock(mutex);
        const auto captcha = captchas.find(cookieValue(request, kCaptchaCookie));
        // A wrong code leaves the captcha in place for another try. A right one uses it up even if
        // a later check refuses the name or password, so the next attempt needs a new picture.
        if (captcha == captchas.end() || code.empty() || captcha->second != code)
            return BookData::failure(61, "验证码错误");
        // A captcha answers once, right or wrong after that.
        captchas.erase(captcha);
        // Counted in characters: 16 Chinese ones are accepted although they take 48 bytes.
        if (characters(userName) < 2 || characters(userName) > 16)
            return BookData::failure(62, "用户名必须为2到16位");
        if (characters(password) < 6 || characters(password) > 16)
            return BookData::failure(63, "密码必须为6到16位");
        if (accounts.count(userName))
            return BookData::failure(64, "用户名已存在");
        const long long passid = nextPassId++;
        // Registering sends the plain password and login2 its MD5, so the hash is stored to let
        // login() compare the two directly.
        accounts[userName] = { passid, foundation::Crypto::md5Hex(password) };
        save();
        return loggedIn(userName, passid);
    }

    Answer login(const RecordedRequest& request)
    {
        const std::string userName = BookData::paramText(request, "username");
        const std::string hash = BookData::paramText(request, "password");
        std::lock_guard lock(mutex);
        const auto account = accounts.find(userName);
        if (userName.empty() || account == accounts.end() || account->second.passwordHash != hash)
            return BookData::failure(65, "用户名或密码错误");
        return loggedIn(userName, account->second.passid);
    }

    Answer qqLogin(const RecordedRequest& request)
    {
        const std::string token = BookData::paramText(request, "access_token");
        if (token.empty())
            return BookData::failure(66, "QQ授权失败");
        std::lock_guard lock(mutex);
        // One account per token's owner; the stand-in takes the token for its owner.
        const std::string userName = "qq_" + foundation::Crypto::md5Hex(token).substr(0, 8);
        // operator[] adds an empty account for a new name; pass id 0 marks it, since the ids given
        // out start at kPassIdBase.
        auto& account = accounts[userName];
        if (account.passid == 0) {
            account.passid = nextPassId++;
            save();
        }
        return loggedIn(userName, account.passid);
    }
};

void LoginAccounts::addRoutes(BookData& data, UserInfoFiller fill)
{
    // The state is made and loaded once; a second call keeps the accounts and replaces the filler.
    if (!m_state) {
        m_state = std::make_shared<State>();
        if (!data.stateFile().empty()) {
            const auto& stateFile = data.stateFile();
            // "data/state.json" gives "data/state-logins.json".
            m_state->file = stateFile.parent_path() / (stateFile.stem().string() + "-logins.json");
            m_state->load();
        }
    }
    // Each handler holds its own shared pointer, so the state lives as long as any of the routes.
    auto state = m_state;
    // Set without the lock, so routes must be added before requests arrive.
    state->fill = std::move(fill);
    data.addRoute(
        "login.captcha", [state](const RecordedRequest& request) { return state->captcha(request); });
    data.addRoute("login.register2",
        [state](const RecordedRequest& request) { return state->registerAccount(request); });
    data.addRoute("login.login2", [state](const RecordedRequest& request) { return state->login(request); });
    data.addRoute(
        "login.qqLogin2", [state](const RecordedRequest& request) { return state->qqLogin(request); });
}

std::string LoginAccounts::lastCaptcha() const
{
    if (!m_state)
        return {};
    std::lock_guard lock(m_state->mutex);
    return m_state->lastCaptcha;
}

} // namespace bookservice
