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
#include "fuzz/FuzzFiles.h"
#include "fuzz/ReplyServer.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Reachability.h"

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kKeptCookie = "uid=1&m=100&t=f";
constexpr const char* kUserInfoPath = "/clientapi/user/info.php";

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
    static fuzzreplies::ReplyServer* server = [] {
        foundation::AppHome::setRoot(fuzzfiles::processFolder("login"));
        net::Reachability::setOverride(true);
        ::setenv("no_proxy", "*", 1);
        auto* made = new fuzzreplies::ReplyServer(kUserInfoPath, "Cookie");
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
    fuzzreplies::settle(3);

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
    const auto cookies = server->kept();
    // The harness's server hands on header values with their %-escapes decoded.
    const std::string sent = httplib::detail::decode_url("I=" + *taken, false);
    if (info.cookie != taken || cookies != std::vector<std::string> { sent })
        std::abort();
    return 0;
}
