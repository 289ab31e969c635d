#include "tools/bookservice/SessionRoutes.h"

#include "tools/bookservice/BookData.h"

#include <string>

using foundation::Value;

namespace bookservice {

namespace {

    // The account id in an account cookie ("uid=<id>&..."), or -1.
    long long accountIdOfCookie(const std::string& cookie)
    {
        const std::string prefix = "uid=";
        if (cookie.rfind(prefix, 0) != 0)
            return -1;
        const auto end = cookie.find('&');
        const std::string digits
            = cookie.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size());
        if (digits.empty() || digits.size() > 12
            || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoll(digits);
    }

    Answer syncUserInfo(const RecordedRequest& request, const UserInfoFiller& fill)
    {
        const std::string cookie = BookData::paramText(request, "cookie");
        if (cookie.empty())
            return BookData::failure(51, "参数为空");
        const long long account = accountIdOfCookie(cookie);
        if (account < 0)
            return BookData::failure(53, "登录已失效，请重新登录");
        // A real pair of services shares the user's number: the pass id of an
        // account is its account id, the same after every sync, so a page
        // opened with the account's id before the sync reaches the same user.
        const long long passid = account;
        Value record { { "passid", passid }, { "is_auto_register", 0 },
            { "token", "account-token-" + std::to_string(passid) },
            { "nickname", "读者" + std::to_string(passid) }, { "currency_total", 0 } };
        if (fill)
            fill(std::to_string(passid), record);
        return BookData::jsonAnswer(
            Value { { "status", 1 }, { "code", 0 }, { "message", "" }, { "data", record } });
    }

} // namespace

void addSessionRoutes(BookData& data, UserInfoFiller fill)
{
    // The automatic registration and login answer from their sample replies,
    // with the account's balance and state as every other record carries them.
    for (const char* route : { "login.autoRegister", "login.autoLogin" }) {
        data.addRoute(route, [&data, fill, route](const RecordedRequest&) {
            auto reply = data.readJson(data.folder() / "replies" / (std::string(route) + ".json"));
            if (!reply)
                return BookData::failure(500, "no sample reply");
            if (fill && reply->contains("data") && (*reply)["data"].is_object()
                && (*reply)["data"].contains("passid"))
                fill((*reply)["data"]["passid"].dump(), (*reply)["data"]);
            return BookData::jsonAnswer(*reply);
        });
    }
    data.addRoute(
        "login.syncUserInfo", [fill](const RecordedRequest& request) { return syncUserInfo(request, fill); });
}

} // namespace bookservice
