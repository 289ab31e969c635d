// The request frame and the login and session endpoints.
#include "account/QENUserCenterNetwork.h"

#include "account/QENUserCenterRequest.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Regex.h"
#include "platform/ui/Image.h"

#include <cmath>
#include <vector>

using namespace QENUserCenterRequest;

// A reply that refuses the login still arrives in `succeed`, since the envelope is handed on with
// any code; the caller has to check the code before treating the user as logged in.
void QENUserCenterNetwork::loginWithUsername(
    const Text& username, const Text& password, const Text& captcha, SucceedBlock succeed, FailedBlock failed)
{
    // The only endpoint that never sees the password itself.
    post("/clientapi/login.php",
        { { "username", text(username) }, { "password", foundation::Crypto::md5Hex(text(password)) },
            { "captcha_code", text(captcha) } },
        nullptr, std::move(succeed), std::move(failed));
}

// The first argument is sent as "appid", so it has to be the QQ application id, not an id of the
// user. The access token is what stands for the user.
void QENUserCenterNetwork::loginWithTencentID(
    const Text& tencentId, const Text& accessToken, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/qq/remote.php", { { "appid", text(tencentId) }, { "access_token", text(accessToken) } },
        nullptr, std::move(succeed), std::move(failed));
}

// The project id travels as "mid", here and in the other calls that take one.
void QENUserCenterNetwork::checkPhoneStatusWithProjectId(
    const Text& projectId, const Text& phone, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/check/phoneStatus", { { "phone", text(phone) }, { "mid", text(projectId) } }, nullptr,
        std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::checkShowCaptchaWithProjectId(
    const Text& projectId, const Text& phone, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/check/isEnableShowCaptcha", { { "mid", text(projectId) }, { "phone", text(phone) } },
        nullptr, std::move(succeed), std::move(failed));
}

// The phone comes before the captcha here, while the quick registration call below takes the
// captcha first. All are Text, so swapped arguments compile and put the values under the wrong
// field names.
void QENUserCenterNetwork::sendQuickLoginCodeWithProjectId(const Text& projectId, const Text& phone,
    const Text& captchaCode, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/sendLoginCode",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "captcha_code", text(captchaCode) } },
        nullptr, std::move(succeed), std::move(failed));
}

// The code is sent as "verify_code", unlike the "captcha_code" of the sending step. Phone and
// project id are passed again, as nothing is remembered here between the two calls.
void QENUserCenterNetwork::quickLoginWithProjectId(const Text& projectId, const Text& phone,
    const Text& verifyCode, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/login",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "verify_code", text(verifyCode) } },
        nullptr, std::move(succeed), std::move(failed));
}

// Takes the captcha before the phone, the reverse of sendQuickLoginCodeWithProjectId().
void QENUserCenterNetwork::sendQuickRegisterMobileVerificationCodeWithProjectId(
    const Text& projectId, const Text& captcha, const Text& phone, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/sendRegCode/quick",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "captcha_code", text(captcha) } }, nullptr,
        std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::quickRegisterWithProjectId(const Text& projectId, const Text& phone,
    const Text& verifyCode, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/quickReg",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "verify_code", text(verifyCode) } },
        nullptr, std::move(succeed), std::move(failed));
}

// The form is empty: the cookie alone names the account. It is passed by address, and the calls
// that act without a logged-in account pass nullptr in that place.
void QENUserCenterNetwork::autoLogInWithCookie(const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/authorize.php", {}, &cookie, std::move(succeed), std::move(failed));
}

// Names the account by pass id and access value in the form, so it works without a cookie.
void QENUserCenterNetwork::upgradeAuthorizeWithPassID(
    const Text& passId, const Text& access, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/authorize/upgrade.php", { { "passid", text(passId) }, { "access", text(access) } },
        nullptr, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::getUserInfoWithCookie(const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    get("/clientapi/user/info.php", &cookie, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::getGraphicCodeImageSucceed(ImageBlock succeed, ImageFailedBlock failed)
{
    // Whole seconds make the address differ from one second to the next: 1700000000.9 becomes
    // 1700000000. Two calls within the same second share an address.
    const auto seconds = static_cast<long long>(std::floor(foundation::Date::now().timeIntervalSince1970));
    // The path is given apart from the full address with its query; logFailure() below also gets
    // only the bare path.
    sendRaw("/captcha.php", "GET", "/captcha.php?=" + std::to_string(seconds), {}, nullptr,
        [succeed = std::move(succeed), failed = std::move(failed)](net::HttpResponse response) {
            std::shared_ptr<ui::Image> image;
            // The body is decoded only after a reply without error and with a success status, so
            // an error page is not tried as an image.
            if (!response.error && response.isSuccessStatus())
                image = decodeImage(response.body);
            if (image) {
                if (succeed)
                    succeed(std::move(image));
                // Leaves here even when `succeed` is null, so a good image does not run on into
                // the failure path.
                return;
            }
            // Three cases get this far: a transport error, a bad status, and a good reply whose
            // body is not an image. Only the last has neither an error nor a telling status, so it
            // is given one for the log.
            if (!response.error && response.isSuccessStatus())
                response.error = net::HttpError { net::kHttpErrorDomain, net::kErrorCannotDecodeContentData,
                    "the reply is not an image" };
            // The failure block takes no argument, so the cause is recorded here or lost to the
            // caller.
            logFailure("/captcha.php", response);
            if (failed)
                failed();
        });
}

// A missing number answers false before the pattern is tried. The pattern is anchored at both
// ends, so a leading "+86" or a space fails. As an example, 138 with eight more digits passes,
// while 154 with eight more digits fails because the third place after 15 excludes 4.
bool QENUserCenterNetwork::validateMobile(const Text& mobile)
{
    static const char* pattern = "^((13[0-9])|(17[0-1,6-8])|(15[^4,\\D])|(18[0-9]))\\d{8}$";
    return mobile && foundation::Regex::matches(*mobile, pattern);
}
