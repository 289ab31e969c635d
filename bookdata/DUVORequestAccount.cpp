// Builders of the session, account, feedback and payment endpoints.
#include "account/DUVOApplication.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVORequestParams.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "shell/Commons.h"

#include <sys/utsname.h>

using foundation::Value;
using namespace DUVORequestParams;

namespace {

// Sign-in and sync calls send the underscore form, feedback the hyphen form; merging the two
// constants would change what one of the endpoints receives.
constexpr const char* kChannel = "ios_default";
constexpr const char* kFeedbackChannel = "ios-default";
// The app's id on the QQ open platform; the share service and the account module read the same setting.
constexpr const char* kQQAppIdSetting = "qq_app_id";
constexpr const char* kQQAppIdDefault = "1104918275";

struct DeviceDescription {
    std::string model;
    std::string system;
};

DeviceDescription deviceDescription()
{
    utsname name {};
    // If the system call fails, both texts stay empty and the feedback is still built.
    if (uname(&name) != 0)
        return {};
    // The fields are character arrays, so one becomes a string before they can be joined; "Darwin"
    // and its release end up separated by a space.
    return { name.machine, std::string(name.sysname) + " " + name.release };
}

// The data network as the service names it; a desktop is on Wi-Fi or on nothing.
std::string networkType() { return net::Reachability::isReachable() ? "WiFi" : ""; }

} // namespace

DUVORequest::Pointer DUVORequest::autoRegister()
{
    // The nested braces make a JSON object because each inner pair begins with a text key. No
    // passid is sent, so this request can be built before there is an account.
    Value params { { "uuid", Commons::idfaString() }, { "channel", kChannel } };
    // The fields travel as one text in a single form field named param; formBody then applies its
    // own form escaping to that text.
    return postRequestWithPath(
        "app/index.php?c=login&a=autoRegister", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::autoLogin()
{
    DUVOApplication& application = DUVOApplication::sharedApplication();
    // The values are fixed when the request is built: one kept across an account change would
    // still carry the earlier passid and token.
    Value params { { "passid", application.folivoPassId() }, { "access", text(application.folivoToken()) },
        { "is_auto_register", application.is_auto_register() }, { "uuid", Commons::idfaString() } };
    return postRequestWithPath("app/index.php?c=login&a=autoLogin", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::accountkavoLoginUserId(
    const OptionalText& userName, const OptionalText& password)
{
    // Starts as an object because a default Value is null.
    Value params = Value::object();
    // Without a name, or with a password under 6 bytes, the request is still built, but its param
    // holds an empty object; callers do not get nullptr. The length counts bytes, so "abcde" fails
    // while three two-byte letters pass.
    if (userName && password && !userName->empty() && password->size() >= 6) {
        const Session session = currentSession();
        params = Value { { "passid", session.passid }, { "username", *userName }, { "password", *password },
            { "uuid", Commons::idfaString() }, { "is_auto_register", session.isAutoRegister } };
    }
    return postRequestWithPath("app/index.php?c=login&a=login2", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::qqLogin(const OptionalText& accessToken)
{
    const Session session = currentSession();
    // The app id is read from the settings at each call, with the constant as fallback. A missing
    // access token does not stop the request from being built.
    Value params { { "passid", session.passid }, { "access_token", text(accessToken) },
        { "uuid", Commons::idfaString() }, { "is_auto_register", session.isAutoRegister },
        { "appid", foundation::Settings::shared().string(kQQAppIdSetting, kQQAppIdDefault) } };
    return postRequestWithPath("app/index.php?c=login&a=qqLogin2", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::accountkavoRegisterUsername(
    const OptionalText& userName, const OptionalText& password, const OptionalText& checkCode)
{
    const Session session = currentSession();
    // Unlike the login builder, this one tests neither presence nor length, so a caller that wants
    // a local check must make it first.
    Value params { { "username", text(userName) }, { "password", text(password) },
        { "uuid", Commons::idfaString() }, { "vcode", text(checkCode) },
        { "is_auto_register", session.isAutoRegister }, { "passid", session.passid } };
    return postRequestWithPath("app/index.php?c=login&a=register2", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::editNickName(const OptionalText& nickName)
{
    const Session session = currentSession();
    // Nickname and gender changes go to the same endpoint and differ only in the key they carry,
    // so each leaves the other field out.
    Value params { { "passid", session.passid }, { "nickname", text(nickName) },
        { "uuid", Commons::idfaString() }, { "is_auto_register", session.isAutoRegister } };
    return postRequestWithPath(
        "app/index.php?c=login&a=modifyUserInfo", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::editGender(long gender)
{
    const Session session = currentSession();
    // The gender is passed on as a JSON number without a range check.
    Value params { { "passid", session.passid }, { "uuid", Commons::idfaString() }, { "gender", gender },
        { "is_auto_register", session.isAutoRegister } };
    return postRequestWithPath(
        "app/index.php?c=login&a=modifyUserInfo", Value { { "param", escaped(params) } });
}

DUVORequest::Pointer DUVORequest::syncUserInfoWithCookie(const OptionalText& cookie)
{
    const Session session = currentSession();
    Value params { { "uuid", Commons::idfaString() }, { "channel", kChannel }, { "passid", session.passid },
        { "cookie", text(cookie) }, { "is_auto_register", session.isAutoRegister } };
    // As a GET, the text is joined straight into the address, so it must be escaped first: a bare
    // "&" inside the cookie would end the param field early.
    return getRequestWithPath("/app/index.php?c=login&a=syncUserInfo&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::updateUserCurrency()
{
    const Session session = currentSession();
    // Only the passid and the auto-register mark are sent, with no uuid.
    Value params { { "passid", session.passid }, { "is_auto_register", session.isAutoRegister } };
    return getRequestWithPath("/app/index.php?c=app&a=ajaxUserInfo&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::feedBackListFromPage(const OptionalText& page)
{
    // The page is a plain query field here, with no param wrapper and no account data. It is
    // joined as it stands: "2" ends the address in "page=2", and a missing page leaves "page="
    // with nothing after it.
    return getRequestWithPath("app/index.php?c=version&a=notification&page=" + page.value_or(""));
}

DUVORequest::Pointer DUVORequest::getCustomQuestionPage(const OptionalText& page)
{
    // The same request under a second name, so a change to feedBackListFromPage changes this one
    // too.
    return feedBackListFromPage(page);
}

DUVORequest::Pointer DUVORequest::feedBackByCustomServiceListFromPage(const OptionalText& page)
{
    const Session session = currentSession();
    // Here the page sits inside param next to the account, unlike in feedBackListFromPage.
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid },
        { "page", text(page) } };
    return getRequestWithPath("app/index.php?c=version&a=userNotification&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::feedBackOfMyContent(const OptionalText& content)
{
    const Session session = currentSession();
    const DeviceDescription device = deviceDescription();
    // These become separate form fields instead of one param text, so formBody encodes each by its
    // type. The empty contact and dpi still appear, as "contact=" and "dpi=", while a null would
    // leave the bare key.
    Value fields { { "passid", session.passid }, { "is_auto_register", session.isAutoRegister },
        { "content", text(content) }, { "contact", "" }, { "version", buildNumber() },
        { "channel", kFeedbackChannel }, { "model", device.model }, { "system", device.system },
        { "net", networkType() }, { "dpi", "" } };
    return postRequestWithPath("app/index.php?c=version&a=feedback", fields);
}

DUVORequest::Pointer DUVORequest::feedBackRecordUpdate()
{
    const Session session = currentSession();
    // Names the account alone, with no page or record id.
    Value params { { "is_auto_register", session.isAutoRegister }, { "passid", session.passid } };
    return getRequestWithPath("app/index.php?c=version&a=updateUserNotification&param=" + escaped(params));
}

DUVORequest::Pointer DUVORequest::postPayDataToServer(const OptionalText& receipt,
    const OptionalText& transactionIdentifier, const OptionalText& productIdentifier)
{
    const Session session = currentSession();
    // A missing receipt or identifier does not give nullptr; the request is built all the same.
    Value params { { "passid", session.passid }, { "receipt_data", text(receipt) },
        { "is_auto_register", session.isAutoRegister }, { "orderId", text(transactionIdentifier) },
        { "productIdentifier", text(productIdentifier) } };
    // A POST keeps the receipt in the body, so its length does not add to the address. The path
    // has no "app/" in front, unlike the other builders here, and resolves directly under the base
    // address.
    return postRequestWithPath(
        "index.php?c=payment&a=initPaymentCheck", Value { { "param", escaped(params) } });
}
