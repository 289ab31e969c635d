// QENUserCenterNetwork is the one client of the account service: class methods
// only, no state. Each method sends one request (a sorted URL-encoded form, the
// account named by the header "Cookie: I=<cookie>" where it acts on a logged-in
// account) over the process's shared cookie jar, and ends in exactly one block
// call on the main queue after it returns: `succeed` with the parsed reply
// envelope {"code", "msg", "data"} (any "code"), or `failed` with the fixed
// text and the error. A nullptr block is skipped. Nothing secret is logged:
// the log names the endpoint only.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/net/HttpError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
}

class QENUserCenterNetwork {
public:
    using Text = std::optional<std::string>;

    // What a failed request hands on: the text the screens show, and the error
    // so a caller can tell a time-out (net::kErrorTimedOut) by its code.
    struct Failure {
        std::string message;
        net::HttpError error;
        bool isTimedOut() const { return error.code == net::kErrorTimedOut; }
    };

    using SucceedBlock = std::function<void(const foundation::Value& reply)>;
    using FailedBlock = std::function<void(const Failure& failure)>;
    using ImageBlock = std::function<void(std::shared_ptr<ui::Image> image)>;
    using ImageFailedBlock = std::function<void()>;
    using UploadFailedBlock = std::function<void(const net::HttpError& error)>;

    static constexpr const char* kNetworkErrorMessage = "网络错误，请稍后再试";
    static constexpr const char* kAvatarUploadFailedLog = "上传头像失败：";
    // The account service's origin, a setting; the default is the local stand-in.
    static constexpr const char* kBaseURLSetting = "account_service_base_url";
    static constexpr const char* kBaseURLDefault = "http://127.0.0.1:8361";
    // Seconds without a byte moving before a request times out (the platform's default).
    static constexpr double kIdleTimeoutSeconds = 60;
    // Reply codes the callers tell apart.
    static constexpr int kCodeSuccess = 200;
    static constexpr int kCodeCaptchaRequired = 304;
    static constexpr int kCodeCookieInvalid = 401;

    // The origin without a trailing "/", as the setting gives it.
    static std::string baseURL();

    // Login and session.
    static void loginWithUsername(const Text& username, const Text& password, const Text& captcha,
        SucceedBlock succeed, FailedBlock failed);
    static void loginWithTencentID(
        const Text& tencentId, const Text& accessToken, SucceedBlock succeed, FailedBlock failed);
    static void checkPhoneStatusWithProjectId(
        const Text& projectId, const Text& phone, SucceedBlock succeed, FailedBlock failed);
    static void checkShowCaptchaWithProjectId(
        const Text& projectId, const Text& phone, SucceedBlock succeed, FailedBlock failed);
    static void sendQuickLoginCodeWithProjectId(const Text& projectId, const Text& phone,
        const Text& captchaCode, SucceedBlock succeed, FailedBlock failed);
    static void quickLoginWithProjectId(const Text& projectId, const Text& phone, const Text& verifyCode,
        SucceedBlock succeed, FailedBlock failed);
    static void sendQuickRegisterMobileVerificationCodeWithProjectId(const Text& projectId,
        const Text& captcha, const Text& phone, SucceedBlock succeed, FailedBlock failed);
    static void quickRegisterWithProjectId(const Text& projectId, const Text& phone, const Text& verifyCode,
        SucceedBlock succeed, FailedBlock failed);
    static void autoLogInWithCookie(const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void upgradeAuthorizeWithPassID(
        const Text& passId, const Text& access, SucceedBlock succeed, FailedBlock failed);
    static void getUserInfoWithCookie(const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    // GET "/captcha.php?=<seconds>"; the image belongs to the session the
    // shared cookie jar keeps with the service.
    static void getGraphicCodeImageSucceed(ImageBlock succeed, ImageFailedBlock failed);
    static bool validateMobile(const Text& mobile);

    // Registration with a password.
    static void sendRegisterMobileVerificationCodeWithProjectId(const Text& projectId, const Text& captcha,
        const Text& phone, SucceedBlock succeed, FailedBlock failed);
    static void checkRegisterMobileVerificationCodeWithProjectId(const Text& projectId, const Text& phone,
        const Text& verificationCode, SucceedBlock succeed, FailedBlock failed);
    static void registerWithProjectId(const Text& projectId, const Text& phoneNum, const Text& password,
        const Text& validate, SucceedBlock succeed, FailedBlock failed);

    // Codes that guard binding.
    static void sendFirstMobileVerificationCodeByMobileWithProjectId(const Text& projectId, const Text& phone,
        const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void sendBondedMobileVerificationCodeWithProjectId(
        const Text& projectId, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void checkBondedMobileVerificationCodeWithProjectId(const Text& projectId,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void sendNewMobileVerificationCodeWithProjectId(const Text& projectId, const Text& phone,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void sendFirstEmailVerificationCodeWithProjectId(const Text& projectId, const Text& email,
        const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void sendBondedEmailVerificationCodeWithProjectId(
        const Text& projectId, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void checkBondedEmailVerificationCodeWithProjectId(const Text& projectId,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void sendNewEmailVerificationCodeWithProjectId(const Text& projectId, const Text& email,
        const Text& from, const Text& verificationCode, const Text& cookie, SucceedBlock succeed,
        FailedBlock failed);

    // Binding.
    static void bindFirstMobileWithProjectId(const Text& projectId, const Text& phone,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void bindNewMobileWithProjectId(const Text& projectId, const Text& phone,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void bindFirstEmailWithProjectId(const Text& projectId, const Text& email,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);
    static void bindNewEmailWithProjectId(const Text& projectId, const Text& email,
        const Text& verificationCode, const Text& cookie, SucceedBlock succeed, FailedBlock failed);

    // Passwords; sent as typed here (only the password login hashes).
    static void setPasswordWithProjectId(const Text& projectId, const Text& password, const Text& cookie,
        SucceedBlock succeed, FailedBlock failed);
    static void changePasswordWithHistoryPassword(const Text& password, const Text& newPassword,
        const Text& cookie, SucceedBlock succeed, FailedBlock failed);

    // Password recovery; the steps are tied together by the shared cookie jar.
    static void judgeAccountTypeWithAccountName(
        const Text& accountName, const Text& captcha, SucceedBlock succeed, FailedBlock failed);
    static void sendMessageTo(
        const Text& from, const Text& projectId, SucceedBlock succeed, FailedBlock failed);
    static void checkCode(
        const Text& code, const Text& projectId, const Text& type, SucceedBlock succeed, FailedBlock failed);
    static void resetPasswordWithProjectId(const Text& projectId, const Text& from, const Text& code,
        const Text& newPassword, SucceedBlock succeed, FailedBlock failed);

    // Avatar. The upload sends the image as JPEG at quality 0.5 in the part
    // "uploadFile" (file name "pic", declared "image/png"); a failure hands on
    // the error itself.
    static void uploadAvatarWithImage(const std::shared_ptr<ui::Image>& image, const Text& cookie,
        SucceedBlock succeed, UploadFailedBlock failed);
    static void getAvatarWithCookie(const Text& cookie, SucceedBlock succeed, FailedBlock failed);

    // Password strength from 0 (weakest) to 4 (strongest), with no user-specific
    // inputs; the password screens map it to their icon and thresholds.
    static int checkPasswordStrangth(const Text& password);
};
