// Registration with a password, codes, binding, passwords, recovery and the avatar.
#include "account/QENUserCenterNetwork.h"

#include "account/JpegEncoder.h"
#include "account/QENUserCenterRequest.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/net/JsonReply.h"

#include <random>

using namespace QENUserCenterRequest;

std::string QENUserCenterNetwork::baseURL()
{
    std::string base = foundation::Settings::shared().string(kBaseURLSetting, kBaseURLDefault);
    // The empty test must come first, since back() on an empty string is undefined; a setting of
    // only slashes ends as the empty string.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// The null cookie argument means sendRaw adds no "Cookie" header of its own, as in the other
// registration calls. baseURL() trims only the base, so this path's final slash goes out as
// written.
void QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
    const Text& projectId, const Text& captcha, const Text& phone, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/sendRegCode/",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "captcha_code", text(captcha) } }, nullptr,
        std::move(succeed), std::move(failed));
}

// Nothing from the reply is kept here, so the caller must hold on to the code:
// registerWithProjectId sends it again as "verify_code".
void QENUserCenterNetwork::checkRegisterMobileVerificationCodeWithProjectId(const Text& projectId,
    const Text& phone, const Text& verificationCode, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/checkRegCode.php",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "verify_code", text(verificationCode) } },
        nullptr, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::registerWithProjectId(const Text& projectId, const Text& phoneNum,
    const Text& password, const Text& validate, SucceedBlock succeed, FailedBlock failed)
{
    // The order of the fields does not matter, because sendRaw sorts them by name: this body goes
    // out as mid, password, phone, verify_code.
    post("/clientapi/reg/phone.php",
        { { "phone", text(phoneNum) }, { "password", text(password) }, { "mid", text(projectId) },
            { "verify_code", text(validate) } },
        nullptr, std::move(succeed), std::move(failed));
}

// The cookie is passed by address but read before this call returns, so the caller's text need not
// outlive it. A missing cookie is not the same as nullptr: it is checked as an empty cookie value,
// where nullptr skips both the check and the header.
void QENUserCenterNetwork::sendFirstMobileVerificationCodeByMobileWithProjectId(
    const Text& projectId, const Text& phone, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/sendBindCode.php", { { "mid", text(projectId) }, { "phone", text(phone) } },
        &cookie, std::move(succeed), std::move(failed));
}

// No phone number is sent; the cookie is the only thing in the request that tells one account from
// another.
void QENUserCenterNetwork::sendBondedMobileVerificationCodeWithProjectId(
    const Text& projectId, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/sendVerifyCode.php", { { "mid", text(projectId) } }, &cookie, std::move(succeed),
        std::move(failed));
}

void QENUserCenterNetwork::checkBondedMobileVerificationCodeWithProjectId(const Text& projectId,
    const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/checkVerifyCode.php",
        { { "mid", text(projectId) }, { "verify_code", text(verificationCode) } }, &cookie,
        std::move(succeed), std::move(failed));
}

// Unlike the first-mobile request, this one carries a code next to the phone, so the caller must
// already have one.
void QENUserCenterNetwork::sendNewMobileVerificationCodeWithProjectId(const Text& projectId,
    const Text& phone, const Text& verificationCode, const Text& cookie, SucceedBlock succeed,
    FailedBlock failed)
{
    post("/clientapi/phone/sendEditCode.php",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "verify_code", text(verificationCode) } },
        &cookie, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::sendFirstEmailVerificationCodeWithProjectId(
    const Text& projectId, const Text& email, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/email/sendBindCode.php", { { "mid", text(projectId) }, { "email", text(email) } },
        &cookie, std::move(succeed), std::move(failed));
}

// Like its mobile counterpart, it sends no address, only the project and the cookie.
void QENUserCenterNetwork::sendBondedEmailVerificationCodeWithProjectId(
    const Text& projectId, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/email/sendVerifyCode.php", { { "mid", text(projectId) } }, &cookie, std::move(succeed),
        std::move(failed));
}

void QENUserCenterNetwork::checkBondedEmailVerificationCodeWithProjectId(const Text& projectId,
    const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/email/checkVerifyCode.php",
        { { "mid", text(projectId) }, { "verify_code", text(verificationCode) } }, &cookie,
        std::move(succeed), std::move(failed));
}

// The one e-mail request with a "from" field; it is passed through unchecked.
void QENUserCenterNetwork::sendNewEmailVerificationCodeWithProjectId(const Text& projectId, const Text& email,
    const Text& from, const Text& verificationCode, const Text& cookie, SucceedBlock succeed,
    FailedBlock failed)
{
    post("/clientapi/email/sendEditCode.php",
        { { "mid", text(projectId) }, { "email", text(email) }, { "from", text(from) },
            { "verify_code", text(verificationCode) } },
        &cookie, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::bindFirstMobileWithProjectId(const Text& projectId, const Text& phone,
    const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/bind.php",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "verify_code", text(verificationCode) } },
        &cookie, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::bindNewMobileWithProjectId(const Text& projectId, const Text& phone,
    const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/phone/edit.php",
        { { "mid", text(projectId) }, { "phone", text(phone) }, { "verify_code", text(verificationCode) } },
        &cookie, std::move(succeed), std::move(failed));
}

// The e-mail pair splits the same way: bind.php here, edit.php in bindNewEmailWithProjectId.
void QENUserCenterNetwork::bindFirstEmailWithProjectId(const Text& projectId, const Text& email,
    const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/email/bind.php",
        { { "mid", text(projectId) }, { "email", text(email) }, { "verify_code", text(verificationCode) } },
        &cookie, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::bindNewEmailWithProjectId(const Text& projectId, const Text& email,
    const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/email/edit.php",
        { { "mid", text(projectId) }, { "email", text(email) }, { "verify_code", text(verificationCode) } },
        &cookie, std::move(succeed), std::move(failed));
}

// Sends no old password, which sets it apart from changePasswordWithHistoryPassword.
void QENUserCenterNetwork::setPasswordWithProjectId(
    const Text& projectId, const Text& password, const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/password/setPassword", { { "mid", text(projectId) }, { "password", text(password) } },
        &cookie, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::changePasswordWithHistoryPassword(const Text& password, const Text& newPassword,
    const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    // No "mid" goes with this one; the old password travels as "password" and the new one as
    // "password_new".
    post("/clientapi/password.php", { { "password", text(password) }, { "password_new", text(newPassword) } },
        &cookie, std::move(succeed), std::move(failed));
}

// The recovery calls, from here to resetPasswordWithProjectId, pass no cookie, and no state is
// kept between them: each request must carry whatever it needs.
void QENUserCenterNetwork::judgeAccountTypeWithAccountName(
    const Text& accountName, const Text& captcha, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/find/type.php", { { "username", text(accountName) }, { "captcha_code", text(captcha) } },
        nullptr, std::move(succeed), std::move(failed));
}

void QENUserCenterNetwork::sendMessageTo(
    const Text& from, const Text& projectId, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/find/sendcode.php", { { "from", text(from) }, { "mid", text(projectId) } }, nullptr,
        std::move(succeed), std::move(failed));
}

// The type goes out under the name "from", the same field that sendMessageTo and
// resetPasswordWithProjectId fill from their own `from`.
void QENUserCenterNetwork::checkCode(
    const Text& code, const Text& projectId, const Text& type, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/find/checkcode.php",
        { { "from", text(type) }, { "code", text(code) }, { "mid", text(projectId) } }, nullptr,
        std::move(succeed), std::move(failed));
}

// Sends the code again together with the new password, so a caller that ran checkCode must still
// have both the code and its "from" value.
void QENUserCenterNetwork::resetPasswordWithProjectId(const Text& projectId, const Text& from,
    const Text& code, const Text& newPassword, SucceedBlock succeed, FailedBlock failed)
{
    post("/clientapi/find/find.php",
        { { "from", text(from) }, { "code", text(code) }, { "password", text(newPassword) },
            { "mid", text(projectId) } },
        nullptr, std::move(succeed), std::move(failed));
}

// Goes through sendRaw rather than post, because the body is multipart and a failure hands over
// the HttpError itself instead of the fixed text that post's callers get.
void QENUserCenterNetwork::uploadAvatarWithImage(const std::shared_ptr<ui::Image>& image, const Text& cookie,
    SucceedBlock succeed, UploadFailedBlock failed)
{
    static const char* endpoint = "/clientapi/avatar/upload.php";
    // Both blocks move into one handler, which is then moved into either completeLater or sendRaw,
    // never both, so one upload reports through a single path.
    auto outcome = [succeed = std::move(succeed), failed = std::move(failed)](net::HttpResponse response) {
        net::JsonReply reply = net::JsonReply::from(response);
        if (!reply.error) {
            // A caller may leave a block empty; calling an empty std::function would throw.
            if (succeed)
                succeed(reply.value);
            return;
        }
        foundation::Log::warning(std::string(kAvatarUploadFailedLog) + reply.error->description);
        if (failed)
            failed(*reply.error);
    };
    std::optional<std::string> jpeg = image ? JpegEncoder::encode(*image, 0.5) : std::nullopt;
    // Covers a null image as well as a failed encoding. The error is queued, so `failed` runs only
    // after this method has returned, as with the requests sendRaw refuses.
    if (!jpeg) {
        completeLater(std::move(outcome),
            { net::kHttpErrorDomain, net::kErrorCannotDecodeContentData, "no image to upload" });
        return;
    }
    std::random_device random;
    // The boundary must not occur inside the image bytes, hence the random digest. With 9
    // characters of prefix and 32 hex digits it is 41 long, within the 70 that multipart allows.
    const std::string boundary
        = "Boundary+" + foundation::Crypto::md5Hex(std::to_string(random()) + std::to_string(random()));
    // The part is JPEG data, yet declared "image/png", as the service has always been sent it.
    Payload payload;
    // A content type that is set makes sendRaw send `bytes` as they are and ignore the form.
    payload.contentType = "multipart/form-data; boundary=" + boundary;
    // The empty line ends the part's headers, the line break before the last boundary belongs to
    // the delimiter and not to the image, and the closing "--" marks the end. The JPEG is appended
    // as a std::string, so zero bytes in it survive.
    payload.bytes = "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"uploadFile\"; filename=\"pic\"\r\n"
        + "Content-Type: image/png\r\n\r\n" + *jpeg + "\r\n--" + boundary + "--\r\n";
    // The endpoint serves twice, as the name in the log and as the target added to the base
    // address.
    sendRaw(endpoint, "POST", endpoint, std::move(payload), &cookie, std::move(outcome));
}

void QENUserCenterNetwork::getAvatarWithCookie(const Text& cookie, SucceedBlock succeed, FailedBlock failed)
{
    // An empty form still makes a POST. `succeed` gets the parsed JSON reply; no image is fetched
    // here.
    post("/clientapi/avatar/url.php", {}, &cookie, std::move(succeed), std::move(failed));
}
