#include "tests/account/AccountServiceTest.h"
#include "tests/support/EverythingLogged.h"

#include "account/QENUserInfo.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <fstream>
#include <sstream>

namespace {

using Network = QENUserCenterNetwork;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class QENUserCenterSessionTest : public AccountServiceTest { };

// Returns the value of the "I" cookie, or an empty string when there is none. In "a=1; I=abc; b=2"
// the name starts at 5 and the next semicolon is at 10, so 10 - 5 - 2 = 3 characters are taken.
// When no semicolon follows, npos less those few is still huge, and substr stops at the end of the
// header.
std::string cookieOf(const accountservice::RecordedRequest& request)
{
    const std::string header = request.header("Cookie");
    const auto start = header.find("I=");
    return start == std::string::npos ? "" : header.substr(start + 2, header.find(';', start) - start - 2);
}

TEST_F(QENUserCenterSessionTest, expiredCookieIsRenewedAndTheOldOneIsDone)
{
    const std::string cookie = registerAccount("13800000011", "secret1");
    ASSERT_FALSE(cookie.empty());
    // Goes 3600 past the lifetime: the cookie no longer opens the account, but it can still be
    // exchanged for a new one.
    accountService().advanceClock(accountservice::AccountService::kCookieLifetime + 3600);

    EXPECT_EQ(send([&](auto ok, auto no) { Network::getUserInfoWithCookie(cookie, ok, no); }).code(),
        Network::kCodeCookieInvalid);
    Outcome renewed = send([&](auto ok, auto no) { Network::autoLogInWithCookie(cookie, ok, no); });
    ASSERT_EQ(renewed.code(), 200);
    ASSERT_FALSE(renewed.cookie().empty());
    EXPECT_NE(renewed.cookie(), cookie);

    Outcome info = send([&](auto ok, auto no) { Network::getUserInfoWithCookie(renewed.cookie(), ok, no); });
    ASSERT_EQ(info.code(), 200);
    EXPECT_EQ(info.reply["data"]["phone"], "13800000011");
    // The same call with the same cookie worked a moment ago. Renewal uses the old cookie up, so a
    // client that fails to store the new one has to log in again.
    EXPECT_EQ(send([&](auto ok, auto no) { Network::autoLogInWithCookie(cookie, ok, no); }).code(), 401);

    // Past the renewal window nothing brings it back.
    accountService().advanceClock(accountservice::AccountService::kCookieRenewable);
    EXPECT_EQ(
        send([&](auto ok, auto no) { Network::autoLogInWithCookie(renewed.cookie(), ok, no); }).code(), 401);
}

// No call here is handed a session value. The picture and the later request belong together only
// because both go through the same cookie jar, so giving either its own jar would break the flow.
TEST_F(QENUserCenterSessionTest, captchaBelongsToTheSessionTheSharedCookieJarKeeps)
{
    accountService().setCaptchaAlwaysRequired(true);
    const std::string phone = "13800000012";
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::sendQuickRegisterMobileVerificationCodeWithProjectId(kMid, std::nullopt, phone, ok, no);
    }).code(),
        Network::kCodeCaptchaRequired);

    // A shared pointer to the image pointer, so that the block can fill it in after the call has
    // returned.
    auto image = std::make_shared<std::shared_ptr<ui::Image>>();
    auto failures = std::make_shared<int>(0);
    Network::getGraphicCodeImageSucceed(
        [image](std::shared_ptr<ui::Image> drawn) { *image = std::move(drawn); },
        [failures] { ++*failures; });
    // Waits for either result, so that a failure ends the wait straight away and the next line
    // reports it.
    ASSERT_TRUE(waitFor([&] { return *image || *failures; }));
    ASSERT_TRUE(*image);
    EXPECT_EQ((*image)->pixelWidth(), 120);
    EXPECT_EQ((*image)->pixelHeight(), 44);
    const auto requests = accountService().requests();
    EXPECT_TRUE(requests.back().target.starts_with("/captcha.php?="));

    // Read after the picture has arrived, because the answer has to be the one drawn for this
    // session.
    const std::string captcha = accountService().lastCaptcha();
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::sendQuickRegisterMobileVerificationCodeWithProjectId(kMid, captcha, phone, ok, no);
    }).code(),
        200);
    const std::string code = accountService().lastCodeTo(phone);
    Outcome registered
        = send([&](auto ok, auto no) { Network::quickRegisterWithProjectId(kMid, phone, code, ok, no); });
    ASSERT_EQ(registered.code(), 200);
    QENUserInfo::sharedInstance().cookie = registered.cookie();
    // Quick registration never passes a password. The client learns this from the cookie alone,
    // which is where usermod is read from.
    EXPECT_EQ(QENUserInfo::sharedInstance().usermod(), QENUserInfo::kUsermodNoPassword);
}

TEST_F(QENUserCenterSessionTest, captchaThatIsNotAnImageEndsInTheFailureBlock)
{
    accountService().queueReply("/captcha.php", { 200, "<html></html>", "text/html" });
    auto calls = std::make_shared<int>(0);
    auto failures = std::make_shared<int>(0);
    // The first counter covers both blocks and the second only the failure. Both ending at 1 means
    // one call in all, and the right one. The drain before the checks gives a second call the
    // chance to show up.
    Network::getGraphicCodeImageSucceed([calls](auto) { ++*calls; },
        [calls, failures] {
            ++*calls;
            ++*failures;
        });
    ASSERT_TRUE(waitFor([calls] { return *calls > 0; }));
    foundation::RunLoop::drain();
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(*failures, 1);
}

TEST_F(QENUserCenterSessionTest, stateSurvivesARestartOfTheService)
{
    ASSERT_FALSE(registerAccount("13800000013", "secret1").empty());
    // The account exists only in what the service has stored, so the login that follows proves it
    // was read back.
    restartAccountService();
    EXPECT_EQ(send([](auto ok, auto no) {
        Network::loginWithUsername("13800000013", "secret1", std::nullopt, ok, no);
    }).code(),
        200);
}

// The steps must run in this order: account lookup with a captcha, sending the code, checking it,
// then the reset. No cookie is passed along, so the shared jar is what links them.
TEST_F(QENUserCenterSessionTest, recoveryStepsAreTiedTogetherByTheSharedCookieJar)
{
    ASSERT_FALSE(registerAccount("13800000014", "secret1").empty());
    Network::getGraphicCodeImageSucceed(nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return !accountService().lastCaptcha().empty(); }));
    foundation::RunLoop::drain();
    Outcome type = send([&](auto ok, auto no) {
        Network::judgeAccountTypeWithAccountName("13800000014", accountService().lastCaptcha(), ok, no);
    });
    ASSERT_EQ(type.code(), 200);
    EXPECT_EQ(type.reply["data"]["phone"], "13800000014");
    EXPECT_EQ(send([](auto ok, auto no) { Network::sendMessageTo("phone", kMid, ok, no); }).code(), 200);
    const std::string code = accountService().lastCodeTo("13800000014");
    EXPECT_EQ(send([&](auto ok, auto no) { Network::checkCode(code, kMid, "phone", ok, no); }).code(), 200);
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::resetPasswordWithProjectId(kMid, "phone", code, "secret9", ok, no);
    }).code(),
        200);
    // A reset that answered 200 proves little by itself; logging in with the new password shows
    // that it took effect.
    EXPECT_EQ(send([](auto ok, auto no) {
        Network::loginWithUsername("13800000014", "secret9", std::nullopt, ok, no);
    }).code(),
        200);
}

TEST_F(QENUserCenterSessionTest, avatarGoesAsJpegInTheUploadFilePart)
{
    const std::string cookie = registerAccount("13800000015", "secret1");
    auto image = ui::Image::filled(*ui::Color::fromHex("#ff9f51"), { 16, 16 });
    auto outcome = std::make_shared<Outcome>();
    auto error = std::make_shared<net::HttpError>();
    // Runs one upload and resets the counters first, so the checks after each call speak of that
    // upload alone. The wait's result is not looked at: if no block was called, the counts stay at
    // 0 and the next check fails. The error is not reset and keeps its last value.
    auto upload = [&](const std::shared_ptr<ui::Image>& picture) {
        *outcome = {};
        Network::uploadAvatarWithImage(
            picture, cookie,
            [outcome](const auto& reply) {
                ++outcome->succeeded;
                outcome->reply = reply;
            },
            [outcome, error](const net::HttpError& value) {
                ++outcome->failed;
                *error = value;
            });
        waitFor([outcome] { return outcome->calls() > 0; });
        foundation::RunLoop::drain();
    };
    upload(image);
    ASSERT_EQ(outcome->succeeded, 1);
    EXPECT_EQ(outcome->code(), 200);
    const auto request = accountService().requests().back();
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, "uploadFile");
    EXPECT_EQ(request.files[0].filename, "pic");
    // Label and content are checked separately: the part is declared as image/png, while its bytes
    // must open with the JPEG marker ff d8 ff.
    EXPECT_EQ(request.files[0].contentType, "image/png");
    EXPECT_TRUE(request.files[0].content.starts_with("\xff\xd8\xff"));
    EXPECT_EQ(cookieOf(request), cookie);
    // The service names the stored file after the account's id, so the id is needed to find it on
    // disk and to know how the address must end.
    const std::int64_t id = send([&](auto ok, auto no) { Network::getUserInfoWithCookie(cookie, ok, no); })
                                .reply["data"]["id"]
                                .get<std::int64_t>();
    std::ifstream stored(accountService().avatarPath(id), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stored)), {});
    EXPECT_TRUE(bytes.starts_with("\xff\xd8\xff"));
    Outcome url = send([&](auto ok, auto no) { Network::getAvatarWithCookie(cookie, ok, no); });
    EXPECT_TRUE(
        url.reply["data"]["url"].get<std::string>().ends_with("/avatar/" + std::to_string(id) + ".jpg"));

    // The upload takes JSON under the four JSON-ish types, and nothing else.
    accountService().queueReply("/clientapi/avatar/upload.php", { 200, R"({"code":200})", "text/html" });
    upload(image);
    EXPECT_EQ(outcome->succeeded, 1);
    accountService().queueReply("/clientapi/avatar/upload.php", { 200, R"({"code":200})", "text/plain" });
    // The body is the same as in the upload before and only the content type differs, so the
    // refusal can come from nothing but the type.
    upload(image);
    EXPECT_EQ(outcome->failed, 1);
    EXPECT_EQ(error->code, net::kErrorCannotDecodeContentData);
    // Without a picture the caller still gets exactly one call, to the failure block, and so is
    // never left waiting.
    upload(nullptr);
    EXPECT_EQ(outcome->calls(), 1);
    EXPECT_EQ(outcome->failed, 1);
}

TEST_F(QENUserCenterSessionTest, scriptedSessionLeavesNoSecretInLogsOrOutput)
{
    // Has to exist before the first request, so that the output of the whole session is captured.
    testsupport::EverythingLogged logged;
    std::vector<std::string> secrets;
    const std::string phone = "13800000016";
    const std::string newPhone = "13900000016";
    // Register, log in through the client, change the password, bind a new phone.
    const std::string cookie = registerAccount(phone, "first-Secret1");
    // The hash is listed as well, because it is what a login sends in place of the password. The
    // code is read now, since the next one sent to this phone will take its place.
    secrets.insert(secrets.end(),
        { "first-Secret1", foundation::Crypto::md5Hex("first-Secret1"), cookie,
            accountService().lastCodeTo(phone) });
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::changePasswordWithHistoryPassword("first-Secret1", "second-Secret2", cookie, ok, no);
    }).code(),
        200);
    secrets.push_back("second-Secret2");
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::sendBondedMobileVerificationCodeWithProjectId(kMid, cookie, ok, no);
    }).code(),
        200);
    // This one code is used twice: it is checked first and then handed over as the proof that
    // allows a code to go to the new phone.
    const std::string proof = accountService().lastCodeTo(phone);
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::checkBondedMobileVerificationCodeWithProjectId(kMid, proof, cookie, ok, no);
    }).code(),
        200);
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::sendNewMobileVerificationCodeWithProjectId(kMid, newPhone, proof, cookie, ok, no);
    }).code(),
        200);
    const std::string bindCode = accountService().lastCodeTo(newPhone);
    EXPECT_EQ(send([&](auto ok, auto no) {
        Network::bindNewMobileWithProjectId(kMid, newPhone, bindCode, cookie, ok, no);
    }).code(),
        200);
    secrets.insert(secrets.end(), { proof, bindCode });
    // A failed request is logged too.
    accountService().queueReply("/clientapi/password.php", { 500, "", "text/plain" });
    send([&](auto ok, auto no) {
        Network::changePasswordWithHistoryPassword("second-Secret2", "third-Secret3", cookie, ok, no);
    });
    // Never became the account's password, as that request got a 500, but it was sent and so could
    // have been logged along with the failure.
    secrets.push_back("third-Secret3");
    foundation::Log::crashReport("account session finished");

    const std::string everything = logged.finish(library() / "Logs");
    // Guards the loop below: if nothing had been captured, every search for a secret would come up
    // empty and the test would pass without proving anything.
    ASSERT_NE(everything.find("/clientapi/password.php"), std::string::npos);
    for (const auto& secret : secrets) {
        // Searching for an empty string always succeeds, at position 0. An empty entry means that
        // a code or cookie was not obtained, and this says so more clearly than the next check
        // would.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    }
}

TEST_F(QENUserCenterSessionTest, userInfoReadsTheReplyAndTheCookie)
{
    QENUserInfo& info = QENUserInfo::sharedInstance();
    // The kind of account is the "m" field of the cookie. When it occurs twice the last one
    // counts, so "m=100&x=y&m=300" gives 300. A missing field, a bare "m", text that is no number
    // and a missing cookie all give 0.
    const std::pair<std::optional<std::string>, std::int64_t> cookies[] = {
        { "uid=1&m=300&t=ab", 300 },
        { "m=100&x=y&m=300", 300 },
        { "a=b=100&m", 0 },
        { "uid=1", 0 },
        { "m=abc", 0 },
        { std::nullopt, 0 },
    };
    for (const auto& [cookie, usermod] : cookies) {
        info.cookie = cookie;
        EXPECT_EQ(info.usermod(), usermod) << cookie.value_or("(nil)");
    }
    // The last round left the cookie at nullopt, so 0 is still what is read: the setter does not
    // override what the cookie says.
    info.setUsermod(7);
    EXPECT_EQ(info.usermod(), 0);

    // The reply's email_status is turned round: 1 is stored as 0, and 0 as 1. The numeric id
    // becomes the text "42", and a JSON null becomes nullopt.
    info.setInfo(foundation::Value { { "phone", "13800000017" }, { "email", nullptr },
        { "username", "reader" }, { "email_status", 1 }, { "id", 42 } });
    EXPECT_EQ(info.phone, "13800000017");
    EXPECT_EQ(info.email, std::nullopt);
    EXPECT_EQ(info.username, "reader");
    EXPECT_EQ(info.emailStatus, 0);
    EXPECT_EQ(info.passid, "42");
    info.setInfo(foundation::Value { { "email_status", 0 } });
    EXPECT_EQ(info.emailStatus, 1);
    // The second reply has no phone, and the one from the first must not linger.
    EXPECT_EQ(info.phone, std::nullopt);
    info.setInfo(foundation::Value());
    EXPECT_EQ(info.emailStatus, 1);

    info.saveLastLoginAccount("13800000017");
    EXPECT_EQ(
        foundation::UserDefaults::standard().stringForKey(QENUserInfo::kLastLoginAccountKey), "13800000017");
    // The object is shared by the whole process, so the cookie is cleared to keep it from reaching
    // tests that run later.
    info.cookie.reset();
}

} // namespace
