// QENLoginSteps is what every login screen of the account module does once
// the account service accepted a login or registration: the account cookie
// ("data"."I", a non-empty text) goes into QENUserInfo, the account name is
// remembered (not after a QQ login), the user information is fetched and
// stored, and only then does the module's delegate hear loginFinished with
// the login reply. A reply without such a cookie is a failed login: the
// cookie and the remembered account stay those of the account kept.
// The values are those the request was sent with, never a field's text read
// when the reply comes. Each login takes its place in LoginSequence as it is
// sent: once a newer login has finished, an older one's replies change
// nothing. Main thread.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "account/session/LoginSequence.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QENLoginSteps {
public:
    // Shown when the service accepted a login but sent no cookie.
    static constexpr const char* kNoCookieMessage = "登录失败";

    // The reply code read as an integer ("200" and 200 alike).
    static std::int64_t code(const foundation::Value& reply);
    // The reply's "msg", empty when it has none.
    static std::string message(const foundation::Value& reply);
    // The account cookie of a login or registration reply when it is a
    // non-empty text; nothing for a number or anything else.
    static std::optional<std::string> cookieOfReply(const foundation::Value& reply);

    // The place of a login about to be sent.
    static LoginSequence::Attempt beginLogin() { return LoginSequence::shared().begin(); }

    // Runs the logged-in step for a reply whose code was 200, of the login
    // `attempt`. `account` is the name the login was sent with (nothing: not
    // remembered). An attempt older than a finished login stops here, and
    // again when the user information comes. A reply without
    // a cookie, or a failed user-information request, tells the user through
    // `showFailure` (kNoCookieMessage after the current event, so it follows
    // the reply's own message; or the client's text); the delegate is not
    // told then.
    static void loggedIn(LoginSequence::Attempt attempt, const foundation::Value& reply,
        const std::optional<std::string>& account, std::weak_ptr<QENUserCenterProtocol> delegate,
        std::function<void(const std::string&)> showFailure);

    // Every space character (U+0020) taken out; nothing else.
    static std::string withoutSpaces(const std::string& text);
};
