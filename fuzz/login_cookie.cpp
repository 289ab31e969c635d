// A login reply's cookie as the login screens take it: the account service
// (a loopback server of the program's own) answers the login, and then the
// user information, with the input as the body; the reply goes through the
// account client to QENLoginSteps as a password login's does. A cookie taken
// is the reply's "data"."I" exactly, one the client can send back, and is
// sent back as "I=<cookie>" for the user information; a plain one is never
// lost; without one the kept cookie stays and the login says it failed.
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENLoginSteps.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Reachability.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr const char* kKeptCookie = "uid=1&m=100&t=f";
constexpr const char* kUserInfoPath = "/clientapi/user/info.php";

// Answers every request with the current body; keeps the cookies the user
// information was asked with.
class ReplyServer {
public:
    ReplyServer()
    {
        auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            if (request.path == kUserInfoPath)
                m_userInfoCookies.push_back(request.get_header_value("Cookie"));
            response.set_content(m_body, "application/json");
        };
        // One request per connection: a kept connection holds a server thread.
        m_server.set_keep_alive_max_count(1);
        m_server.Get(".*", answer);
        m_server.Post(".*", answer);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    void setBody(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
        m_userInfoCookies.clear();
    }
    std::vector<std::string> userInfoCookies()
    {
        std::lock_guard lock(m_mutex);
        return m_userInfoCookies;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::mutex m_mutex;
    std::string m_body;
    std::vector<std::string> m_userInfoCookies;
    int m_port = 0;
    std::thread m_thread;
};

// Until no exchange is under way and the completions have run, a few rounds
// deep (the login's reply starts the user information's request).
void settle()
{
    for (int round = 0; round < 3; ++round) {
        auto idle = std::make_shared<bool>(false);
        net::NetworkThread::shared().whenIdle([idle] { *idle = true; });
        while (!foundation::RunLoop::runUntil([idle] { return *idle; }, 3600)) { }
        foundation::RunLoop::drain();
    }
}

// A cookie that goes back in a header: printable ASCII but space, double
// quote, comma, semicolon and backslash, of at most 4 KB.
bool sendable(const std::string& cookie)
{
    return cookie.size() <= 4096 && std::all_of(cookie.begin(), cookie.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && byte != '"' && byte != ',' && byte != ';' && byte != '\\';
    });
}

// Letters, digits and the marks an account cookie is made of.
bool plain(const std::string& cookie)
{
    return !cookie.empty() && cookie.size() <= 1024 && std::all_of(cookie.begin(), cookie.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("=&%_.-").find(c) != std::string_view::npos;
    });
}

// "data"."I" of the body as written, when it is a non-empty text.
std::optional<std::string> writtenCookie(const foundation::Value& body)
{
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object())
        return std::nullopt;
    const auto& data = body["data"];
    if (!data.contains("I") || !data["I"].is_string() || data["I"].get_ref<const std::string&>().empty())
        return std::nullopt;
    return data["I"].get<std::string>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ReplyServer* server = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-login-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        net::Reachability::setOverride(true);
        ::setenv("no_proxy", "*", 1);
        auto* made = new ReplyServer;
        ::setenv(foundation::Settings::environmentName(QENUserCenterNetwork::kBaseURLSetting).c_str(),
            made->url().c_str(), 1);
        return made;
    }();
    const std::string body(reinterpret_cast<const char*>(data), size);
    server->setBody(body);
    auto& info = QENUserInfo::sharedInstance();
    info.cookie = kKeptCookie;

    std::optional<foundation::Value> reply;
    std::optional<std::string> taken;
    std::vector<std::string> failures;
    const auto attempt = QENLoginSteps::beginLogin();
    QENUserCenterNetwork::loginWithUsername(
        std::string("reader"), std::string("secret"), std::nullopt,
        [&](const foundation::Value& value) {
            reply = value;
            taken = QENLoginSteps::cookieOfReply(value);
            if (QENLoginSteps::code(value) == QENUserCenterNetwork::kCodeSuccess)
                QENLoginSteps::loggedIn(attempt, value, std::string("reader"), {},
                    [&failures](const std::string& text) { failures.push_back(text); });
        },
        nullptr);
    settle();

    // The client hands on whatever JSON comes; its "code" decides the rest.
    const foundation::Value parsed = foundation::Value::parse(body, nullptr, false);
    if (reply.has_value() == parsed.is_discarded())
        std::abort();
    if (!reply)
        return 0;
    const auto written = writtenCookie(parsed);
    if (taken && (taken != written || !sendable(*taken)))
        std::abort();
    if (written && plain(*written) && !taken)
        std::abort();
    if (QENLoginSteps::code(*reply) != QENUserCenterNetwork::kCodeSuccess) {
        if (info.cookie != kKeptCookie)
            std::abort();
        return 0;
    }
    if (!taken) {
        if (info.cookie != kKeptCookie
            || failures != std::vector<std::string> { QENLoginSteps::kNoCookieMessage })
            std::abort();
        return 0;
    }
    const auto cookies = server->userInfoCookies();
    // The harness's server hands on header values with their %-escapes decoded.
    const std::string sent = httplib::detail::decode_url("I=" + *taken, false);
    if (info.cookie != taken || cookies != std::vector<std::string> { sent })
        std::abort();
    return 0;
}
