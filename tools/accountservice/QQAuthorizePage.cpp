/*
 * Plays both sides of a token grant: answer() turns one request into a PageAnswer, and
 * openIdOfToken() later resolves the token it handed out. A GET gets a form whose hidden inputs
 * carry client_id, redirect_uri and state into the POST, since nothing is remembered between the
 * two requests. The POST makes a token, files it in the caller's JSON state and redirects with it
 * in the fragment. That state object is the only link between the two methods, so both must be
 * given the same one; nothing here locks it or saves it.
 */
#include "tools/accountservice/QQAuthorizePage.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/PercentEscape.h"
#include "tools/standin/Html.h"

#include <algorithm>
#include <random>

namespace accountservice {

namespace {

    // The first match wins when a name is repeated. A missing field and an empty one both come
    // back as "", so callers cannot tell them apart.
    std::string field(const QQAuthorizePage::Fields& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields) {
            if (key == name)
                return value;
        }
        return {};
    }

    // Takes the low byte of 16 draws, which makes 32 hex digits. Hex needs no escaping, so the
    // token can go into the redirect's fragment as it is.
    std::string randomToken()
    {
        std::random_device device;
        std::string raw;
        for (int i = 0; i < 16; ++i)
            raw.push_back(static_cast<char>(device() & 0xff));
        return foundation::Crypto::hex(raw);
    }

    // Accepts 5 to 11 ASCII digits without a leading zero: "10001" passes, "1234" and "01234" do
    // not.
    bool isQQNumber(const std::string& text)
    {
        return text.size() >= 5 && text.size() <= 11 && text[0] != '0'
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    const char* kStyle
        = "body{margin:0;font-family:sans-serif;background:#eef3f8;color:#333}"
          ".bar{background:#1e8ee6;color:#fff;text-align:center;padding:14px;font-size:18px}"
          ".card{margin:24px 16px;background:#fff;border-radius:8px;padding:20px}"
          "p{color:#777;font-size:14px}label{display:block;margin:16px 0 6px;font-size:14px}"
          "input{width:100%;box-sizing:border-box;font-size:17px;padding:10px;border:1px solid #ccc;"
          "border-radius:4px}button{width:100%;margin-top:20px;padding:12px;font-size:17px;"
          "color:#fff;background:#1e8ee6;border:0;border-radius:4px}.error{color:#d33}";

    // Values that came with the request are escaped, because they land inside attributes and text
    // where a quote or "<" would break the markup. An empty error leaves its paragraph out.
    PageAnswer page(const std::string& clientId, const std::string& redirect, const std::string& state,
        const std::string& qq, const std::string& error)
    {
        PageAnswer answer;
        answer.body = std::string("<!doctype html><html><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                                  "<title>QQ帐号授权</title><style>")
            + kStyle + "</style></head><body><div class=\"bar\">QQ帐号授权</div><div class=\"card\">"
            + "<h3>授权后应用将获得你的昵称和头像</h3><p>应用编号 " + standin::escapeHtml(clientId) + "</p>"
            + (error.empty() ? "" : "<p class=\"error\">" + standin::escapeHtml(error) + "</p>")
            + "<form method=\"post\" action=\"" + QQAuthorizePage::kPath + "\">"
            + "<input type=\"hidden\" name=\"client_id\" value=\"" + standin::escapeHtml(clientId) + "\">"
            + "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + standin::escapeHtml(redirect) + "\">"
            + "<input type=\"hidden\" name=\"state\" value=\"" + standin::escapeHtml(state) + "\">"
            + "<label for=\"qq\">QQ号码</label><input id=\"qq\" name=\"qq\" inputmode=\"numeric\" value=\""
            + standin::escapeHtml(qq)
            + "\"><button id=\"grant\" type=\"submit\">授权并登录</button></form></div></body></html>";
        return answer;
    }

} // namespace

PageAnswer QQAuthorizePage::answer(const std::string& method, const Fields& query, const Fields& form,
    const std::string& appId, foundation::Value& state)
{
    // The form posts to kPath without a query, so a POST has its fields in the body only.
    const Fields& given = method == "POST" ? form : query;
    const std::string clientId = field(given, "client_id");
    const std::string redirect = field(given, "redirect_uri");
    const std::string stateValue = field(given, "state");
    // Runs for the POST as well, which can arrive without the page having been shown. A redirect
    // address with its own "#" is refused because the token is appended behind a "#" below.
    if (clientId != appId || redirect.empty() || redirect.find('#') != std::string::npos) {
        PageAnswer refused;
        refused.status = 400;
        refused.body = "<!doctype html><meta charset=\"utf-8\"><p>应用不存在或回调地址有误</p>";
        return refused;
    }
    if (method != "POST") {
        // Checked on the GET only: the form does not carry response_type into the POST.
        if (field(query, "response_type") != "token")
            return { 400, "text/html; charset=utf-8",
                "<!doctype html><meta charset=\"utf-8\"><p>仅支持token</p>", {} };
        return page(clientId, redirect, stateValue, "10001", {});
    }
    const std::string qq = field(form, "qq");
    // A bad number shows the form again with the typed text still in it, and no token is made.
    if (!isQQNumber(qq))
        return page(clientId, redirect, stateValue, qq, "请输入正确的QQ号码");
    const std::string token = randomToken();
    // Covers the first grant and a member of another type, since indexing an array or a string by
    // token would throw.
    if (!state[kTokens].is_object())
        state[kTokens] = foundation::Value::object();
    // The id is derived from the number, so one number keeps its id across grants although each
    // grant has a new token. The prefix differs from the "qq:" in openIdOfToken, which keeps the
    // two kinds of id from hashing the same text.
    state[kTokens][token] = foundation::Crypto::sha1Hex("qq-number:" + qq).substr(0, 16);
    PageAnswer redirected;
    redirected.status = 302;
    // The client's state goes back as it came, so the client can tell its own grant.
    redirected.location = redirect + "#access_token=" + token + "&expires_in=7776000"
        + (stateValue.empty() ? std::string()
                              : "&state="
                    + foundation::PercentEscape::escape(
                        stateValue, foundation::PercentEscape::kQueryValueReserved));
    return redirected;
}

std::string QQAuthorizePage::openIdOfToken(const std::string& token, const foundation::Value& state)
{
    if (auto tokens = state.find(kTokens); tokens != state.end() && tokens->is_object()) {
        if (auto found = tokens->find(token); found != tokens->end() && found->is_string())
            return found->get<std::string>();
    }
    // Hashing stores nothing, yet the same unknown token gives the same id on each call.
    return foundation::Crypto::sha1Hex("qq:" + token).substr(0, 16);
}

} // namespace accountservice
