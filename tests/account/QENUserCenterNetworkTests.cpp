#include "tests/account/AccountServiceTest.h"

#include "platform/foundation/Crypto.h"

namespace {

using Network = QENUserCenterNetwork;
using Text = Network::Text;

// The one number that gets registered. The endpoint test creates its account with it, so rows
// using it meet an existing account, while the other two numbers stand for phones that no account
// has.
constexpr const char* kPhone = "13800000001";
constexpr const char* kNewPhone = "13900000002";
constexpr const char* kOtherPhone = "13900000003";
constexpr const char* kAccess = "0123456789abcdef0123456789abcdef";

// One row of the endpoint table. Rows are filled by position, so adding or moving a field means
// touching every row.
struct EndpointCase {
    std::string name;
    // Sends with the current cookie.
    std::function<void(const std::string& cookie, Network::SucceedBlock, Network::FailedBlock)> send;
    // Also decides whether the form content type is checked: that check runs for POST only.
    std::string method;
    std::string path;
    // The body exactly as on the wire: the form sorted by field name.
    std::string body;
    // Whether the request must carry the account's cookie. It has to agree with the lambda in the
    // same row: lambdas that leave their first parameter unnamed go with false, and there the test
    // insists that no "I" cookie is sent at all.
    bool cookie;
    // What the stand-in answers in this set-up (one account with a phone number).
    int code;
};

class QENUserCenterNetworkTest : public AccountServiceTest {
protected:
    std::vector<EndpointCase> cases()
    {
        // A ready-made pair, pasted into each body where sorting by name puts it: after
        // captcha_code, code, email and from, before password, phone and verify_code.
        const std::string mid = "mid=" + kMid;
        // Computed with the project's own helper, so the login row proves that the hash is sent
        // instead of the password, not that the hash function itself is right.
        const std::string md5 = foundation::Crypto::md5Hex("secret1");
        return {
            { "password login hashes the password",
                [](auto, auto ok, auto no) {
                    // A captcha of nullopt is not left out of the form: it goes out as an empty
                    // "captcha_code=" field.
                    Network::loginWithUsername(kPhone, "secret1", std::nullopt, ok, no);
                },
                "POST", "/clientapi/login.php", "captcha_code=&password=" + md5 + "&username=" + kPhone,
                false, 200 },
            { "QQ login",
                [](auto, auto ok, auto no) {
                    // The id has to arrive with all its digits. 3806157249 is above 2147483647, so
                    // a signed 32-bit integer on the way would spoil it.
                    Network::loginWithTencentID(
                        QENUserCenterConfig::kTencentAppIDDefault, "qq-token", ok, no);
                },
                "POST", "/clientapi/qq/remote.php", "access_token=qq-token&appid=3806157249", false, 200 },
            { "phone status",
                [](auto, auto ok, auto no) { Network::checkPhoneStatusWithProjectId(kMid, kPhone, ok, no); },
                "POST", "/clientapi/check/phoneStatus", mid + "&phone=" + kPhone, false, 200 },
            { "captcha wanted?",
                [](auto, auto ok, auto no) {
                    // Answers 201 in the envelope, which still counts as a success for the client:
                    // the code is handed to the succeed block for the caller to interpret.
                    Network::checkShowCaptchaWithProjectId(kMid, kNewPhone, ok, no);
                },
                "POST", "/clientapi/check/isEnableShowCaptcha", mid + "&phone=" + kNewPhone, false, 201 },
            { "login code, no captcha",
                [](auto, auto ok, auto no) {
                    // Here the phone comes before the captcha, while the registration calls below
                    // take the captcha first. The expected body catches a mix-up, since the number
                    // would then turn up under captcha_code.
                    Network::sendQuickLoginCodeWithProjectId(kMid, kPhone, std::nullopt, ok, no);
                },
                "POST", "/clientapi/phone/sendLoginCode", "captcha_code=&" + mid + "&phone=" + kPhone, false,
                200 },
            { "login by code, wrong code",
                [](auto, auto ok, auto no) {
                    // The row before has just had a code sent to this phone, so 405 is the answer
                    // to a wrong code, with a real one outstanding.
                    Network::quickLoginWithProjectId(kMid, kPhone, "000000", ok, no);
                },
                "POST", "/clientapi/phone/login", mid + "&phone=" + kPhone + "&verify_code=000000", false,
                405 },
            { "quick registration code",
                [](auto, auto ok, auto no) {
                    // Captcha first, then phone. The path ends in "sendRegCode/quick", whereas the
                    // ordinary registration code further down goes to "sendRegCode/" with its
                    // trailing slash.
                    Network::sendQuickRegisterMobileVerificationCodeWithProjectId(
                        kMid, std::nullopt, kNewPhone, ok, no);
                },
                "POST", "/clientapi/phone/sendRegCode/quick", "captcha_code=&" + mid + "&phone=" + kNewPhone,
                false, 200 },
            { "quick registration, wrong code",
                [](auto, auto ok, auto no) {
                    Network::quickRegisterWithProjectId(kMid, kNewPhone, "000000", ok, no);
                },
                "POST", "/clientapi/phone/quickReg", mid + "&phone=" + kNewPhone + "&verify_code=000000",
                false, 405 },
            { "upgrade of a book-service login",
                [](auto, auto ok, auto no) { Network::upgradeAuthorizeWithPassID("123", kAccess, ok, no); },
                "POST", "/clientapi/authorize/upgrade.php", std::string("access=") + kAccess + "&passid=123",
                false, 200 },
            { "account information by cookie only",
                [](auto cookie, auto ok, auto no) { Network::getUserInfoWithCookie(cookie, ok, no); }, "GET",
                "/clientapi/user/info.php", "", true, 200 },
            { "registration code",
                [](auto, auto ok, auto no) {
                    // Uses the third number, because the quick registration rows have already
                    // asked for a code to the second one.
                    Network::sendRegisterMobileVerificationCodeWithProjectId(
                        kMid, std::nullopt, kOtherPhone, ok, no);
                },
                "POST", "/clientapi/phone/sendRegCode/", "captcha_code=&" + mid + "&phone=" + kOtherPhone,
                false, 200 },
            { "registration code check",
                [](auto, auto ok, auto no) {
                    Network::checkRegisterMobileVerificationCodeWithProjectId(
                        kMid, kOtherPhone, "000000", ok, no);
                },
                "POST", "/clientapi/phone/checkRegCode.php",
                mid + "&phone=" + kOtherPhone + "&verify_code=000000", false, 405 },
            { "registration sends the password as typed",
                [](auto, auto ok, auto no) {
                    // The password holds a space and an ampersand to prove the escaping: "secret
                    // 1&" becomes "secret%201%26". The space must be %20 and not a plus sign, and
                    // a bare ampersand would end the field early. Unlike in the login row, no hash
                    // is taken.
                    Network::registerWithProjectId(kMid, kOtherPhone, "secret 1&", "000000", ok, no);
                },
                "POST", "/clientapi/reg/phone.php",
                mid + "&password=secret%201%26&phone=" + kOtherPhone + "&verify_code=000000", false, 405 },
            { "first phone code, no phone given",
                [](auto cookie, auto ok, auto no) {
                    // A missing phone is sent as an empty "phone=" field, and it is the service
                    // that turns it down, with 400. The client does not stop the call itself.
                    Network::sendFirstMobileVerificationCodeByMobileWithProjectId(
                        kMid, std::nullopt, cookie, ok, no);
                },
                "POST", "/clientapi/phone/sendBindCode.php", mid + "&phone=", true, 400 },
            { "code to the bound phone",
                [](auto cookie, auto ok, auto no) {
                    // The form names no phone. The service has to find the bound number through
                    // the cookie, which is why this call cannot work without one.
                    Network::sendBondedMobileVerificationCodeWithProjectId(kMid, cookie, ok, no);
                },
                "POST", "/clientapi/phone/sendVerifyCode.php", mid, true, 200 },
            { "bound phone code check",
                [](auto cookie, auto ok, auto no) {
                    Network::checkBondedMobileVerificationCodeWithProjectId(kMid, "000000", cookie, ok, no);
                },
                "POST", "/clientapi/phone/checkVerifyCode.php", mid + "&verify_code=000000", true, 405 },
            { "code to a new phone without proof",
                [](auto cookie, auto ok, auto no) {
                    // The verify_code here is the proof from the currently bound phone, not a code
                    // for the new number. As "000000" proves nothing, the answer is 405 and the
                    // new phone gets no further.
                    Network::sendNewMobileVerificationCodeWithProjectId(
                        kMid, kNewPhone, "000000", cookie, ok, no);
                },
                "POST", "/clientapi/phone/sendEditCode.php",
                mid + "&phone=" + kNewPhone + "&verify_code=000000", true, 405 },
            { "first e-mail code",
                [](auto cookie, auto ok, auto no) {
                    // The at sign is escaped to %40, and "email" sorts ahead of "mid", so the
                    // shared pair comes last in this body.
                    Network::sendFirstEmailVerificationCodeWithProjectId(
                        kMid, "reader@example.org", cookie, ok, no);
                },
                "POST", "/clientapi/email/sendBindCode.php", "email=reader%40example.org&" + mid, true, 200 },
            { "code to the bound e-mail, none bound",
                [](auto cookie, auto ok, auto no) {
                    // The account was registered with a phone alone and the row before only
                    // requested a code without binding anything, so there is no address to send to
                    // and the service answers 407.
                    Network::sendBondedEmailVerificationCodeWithProjectId(kMid, cookie, ok, no);
                },
                "POST", "/clientapi/email/sendVerifyCode.php", mid, true, 407 },
            { "bound e-mail code check",
                [](auto cookie, auto ok, auto no) {
                    Network::checkBondedEmailVerificationCodeWithProjectId(kMid, "000000", cookie, ok, no);
                },
                "POST", "/clientapi/email/checkVerifyCode.php", mid + "&verify_code=000000", true, 405 },
            { "code to a new e-mail names where the proof came from",
                [](auto cookie, auto ok, auto no) {
                    // The extra "from" field says which channel the proof code was sent to, so an
                    // e-mail address can be changed on the strength of the bound phone.
                    Network::sendNewEmailVerificationCodeWithProjectId(
                        kMid, "new@example.org", "phone", "000000", cookie, ok, no);
                },
                "POST", "/clientapi/email/sendEditCode.php",
                "email=new%40example.org&from=phone&" + mid + "&verify_code=000000", true, 405 },
            { "first phone binding, one is bound",
                [](auto cookie, auto ok, auto no) {
                    // The code is as wrong as in the neighbouring rows, yet the answer is 406 and
                    // not 405: that a phone is already bound outweighs the wrong code.
                    Network::bindFirstMobileWithProjectId(kMid, kNewPhone, "000000", cookie, ok, no);
                },
                "POST", "/clientapi/phone/bind.php", mid + "&phone=" + kNewPhone + "&verify_code=000000",
                true, 406 },
            { "phone change, wrong code",
                [](auto cookie, auto ok, auto no) {
                    // The body is the same as in the row before, and only the path differs.
                    // Checking the path is therefore what tells a first binding from a change, and
                    // the answer moves from 406 to 405.
                    Network::bindNewMobileWithProjectId(kMid, kNewPhone, "000000", cookie, ok, no);
                },
                "POST", "/clientapi/phone/edit.php", mid + "&phone=" + kNewPhone + "&verify_code=000000",
                true, 405 },
            { "first e-mail binding, wrong code",
                [](auto cookie, auto ok, auto no) {
                    Network::bindFirstEmailWithProjectId(
                        kMid, "reader@example.org", "000000", cookie, ok, no);
                },
                "POST", "/clientapi/email/bind.php",
                "email=reader%40example.org&" + mid + "&verify_code=000000", true, 405 },
            { "e-mail change, wrong code",
                [](auto cookie, auto ok, auto no) {
                    Network::bindNewEmailWithProjectId(kMid, "reader@example.org", "000000", cookie, ok, no);
                },
                "POST", "/clientapi/email/edit.php",
                "email=reader%40example.org&" + mid + "&verify_code=000000", true, 405 },
            { "change password, no mid",
                [](auto cookie, auto ok, auto no) {
                    // The old password goes out as "password" and the new one as "password_new",
                    // both unhashed. This row really changes the account: from here on its
                    // password is "secret2", so no later row may count on "secret1".
                    Network::changePasswordWithHistoryPassword("secret1", "secret2", cookie, ok, no);
                },
                "POST", "/clientapi/password.php", "password=secret1&password_new=secret2", true, 200 },
            { "first password for an account that has one",
                [](auto cookie, auto ok, auto no) {
                    // The account got a password when it was registered, so setting a first one is
                    // refused with 408 and "secret3" never takes effect.
                    Network::setPasswordWithProjectId(kMid, "secret3", cookie, ok, no);
                },
                "POST", "/clientapi/password/setPassword", mid + "&password=secret3", true, 408 },
            { "recovery account type, no mid",
                [](auto, auto ok, auto no) {
                    // No row fetches a captcha picture first, so "0000" is just a made-up answer
                    // and the lookup ends in 304. That leaves the recovery unstarted, which the
                    // three rows below depend on.
                    Network::judgeAccountTypeWithAccountName(kPhone, "0000", ok, no);
                },
                "POST", "/clientapi/find/type.php", std::string("captcha_code=0000&username=") + kPhone,
                false, 304 },
            { "recovery code", [](auto, auto ok, auto no) { Network::sendMessageTo("phone", kMid, ok, no); },
                "POST", "/clientapi/find/sendcode.php", "from=phone&" + mid, false, 409 },
            { "recovery code check",
                [](auto, auto ok, auto no) { Network::checkCode("000000", kMid, "phone", ok, no); }, "POST",
                "/clientapi/find/checkcode.php", "code=000000&from=phone&" + mid, false, 409 },
            { "recovery reset",
                [](auto, auto ok, auto no) {
                    // Like the two rows above it, this one gets 409 because the account lookup
                    // failed. With a lookup that succeeds, the same three steps answer 200, as the
                    // recovery test in the session tests shows. Note the argument order: here the
                    // code comes third, in checkCode it comes first.
                    Network::resetPasswordWithProjectId(kMid, "phone", "000000", "secret3", ok, no);
                },
                "POST", "/clientapi/find/find.php", "code=000000&from=phone&" + mid + "&password=secret3",
                false, 409 },
            { "avatar address",
                [](auto cookie, auto ok, auto no) { Network::getAvatarWithCookie(cookie, ok, no); }, "POST",
                "/clientapi/avatar/url.php", "", true, 200 },
            { "cookie renewal",
                [](auto cookie, auto ok, auto no) { Network::autoLogInWithCookie(cookie, ok, no); }, "POST",
                "/clientapi/authorize.php", "", true, 200 },
        };
    }

    // The "I" cookie of a request, or nothing when it sent none.
    static std::optional<std::string> cookieI(const accountservice::RecordedRequest& request)
    {
        // Kept in a named string because the views below point into it. The result is copied out
        // before the function returns.
        std::string header = request.header("Cookie");
        std::string_view rest = header;
        // Walks the header piece by piece. For "a=1; I=abc" the first piece is "a=1", which does
        // not match; the rest is " I=abc", which loses its leading space and yields "abc".
        while (!rest.empty()) {
            auto semicolon = rest.find(';');
            std::string_view piece = rest.substr(0, semicolon);
            while (!piece.empty() && piece.front() == ' ')
                piece.remove_prefix(1);
            // Compares at the start of the piece, so a cookie whose name merely ends in "I" is not
            // mistaken for this one. An "I" cookie with no value gives an empty string, which is
            // different from nullopt.
            if (piece.rfind("I=", 0) == 0)
                return std::string(piece.substr(2));
            // The last piece has no semicolon behind it. Without this exit, npos + 1 would wrap
            // round to 0, nothing would be removed and the loop would never end.
            if (semicolon == std::string_view::npos)
                break;
            rest.remove_prefix(semicolon + 1);
        }
        return std::nullopt;
    }
};

// Runs the whole table in one test because the rows build on the same account. The trace name is
// what identifies the failing row in the output.
TEST_F(QENUserCenterNetworkTest, everyEndpointFramesItsFormCookieAndEnvelopeAndFailsWithTheFixedText)
{
    std::string cookie = registerAccount(kPhone, "secret1");
    ASSERT_FALSE(cookie.empty());
    for (const EndpointCase& item : cases()) {
        SCOPED_TRACE(item.name);
        // Drops what earlier rows and the registration sent, so that the count of one below covers
        // this row alone.
        accountService().clearRequests();
        // A copy, because the running cookie may be replaced further down while the checks still
        // need the value that was really sent.
        const std::string sentCookie = cookie;
        Outcome outcome = send([&](auto ok, auto no) { item.send(sentCookie, ok, no); });
        // Holds even for rows whose code is 4xx: those codes sit in the body of a good HTTP reply,
        // so they reach the succeed block. The failed block is for transport, status and decoding
        // errors. A mismatch here stops the whole test, as the later rows would build on an
        // unknown state.
        ASSERT_EQ(outcome.succeeded, 1);
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(outcome.code(), item.code);
        EXPECT_TRUE(outcome.reply["msg"].is_string());

        auto seen = accountService().requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, item.method);
        // Compares the full target, so a query string added to an endpoint would fail here as
        // well.
        EXPECT_EQ(seen[0].target, item.path);
        EXPECT_EQ(seen[0].body, item.body);
        if (item.method == "POST") {
            EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
        }
        if (item.cookie) {
            EXPECT_EQ(cookieI(seen[0]), sentCookie);
        } else {
            // The account's cookie must not slip into calls that were not given one, for instance
            // by way of the shared cookie jar after an earlier row.
            EXPECT_EQ(cookieI(seen[0]), std::nullopt);
        }
        // A renewed or first-password cookie replaces the one the account had.
        if (item.cookie && !outcome.cookie().empty())
            cookie = outcome.cookie();

        // Any status outside 200..299 is a failure with the fixed text, whatever the body says.
        accountService().queueReply(item.path, { 500, R"({"code":200,"msg":"fine"})", "application/json" });
        // The queued body claims code 200, so a client that looked at the body before the HTTP
        // status would wrongly call the succeed block here.
        Outcome failed = send([&](auto ok, auto no) { item.send(cookie, ok, no); });
        EXPECT_EQ(failed.succeeded, 0);
        EXPECT_EQ(failed.failed, 1);
        // Spelled out instead of using the constant, so that a change to the text users see is
        // noticed here.
        EXPECT_EQ(failed.failure.message, "网络错误，请稍后再试");
        EXPECT_EQ(failed.failure.error.code, net::kErrorBadServerResponse);
    }
}

// Both blocks may be null: the request must still reach the service, and handling the reply must
// not call through an empty function. There is no outcome to compare, so getting through without a
// crash is the result.
TEST_F(QENUserCenterNetworkTest, nilBlocksAreSkipped)
{
    Network::checkPhoneStatusWithProjectId(kMid, kPhone, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return accountService().requests().size() == 1; }));
    foundation::RunLoop::drain();
}

// A 200 status is not enough. A body that is HTML counts as undecodable, and the caller hears of
// it exactly once, with the same fixed message as for other network errors.
TEST_F(QENUserCenterNetworkTest, htmlReplyStillEndsInOneBlockCall)
{
    accountService().queueReply("/clientapi/check/phoneStatus", { 200, "<html>busy</html>", "text/html" });
    Outcome outcome
        = send([](auto ok, auto no) { Network::checkPhoneStatusWithProjectId(kMid, kPhone, ok, no); });
    EXPECT_EQ(outcome.succeeded, 0);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.failure.message, Network::kNetworkErrorMessage);
    EXPECT_EQ(outcome.failure.error.code, net::kErrorCannotDecodeContentData);
}

TEST_F(QENUserCenterNetworkTest, unusableAddressStillEndsInOneBlockCallAfterTheCallReturns)
{
    // Set after the fixture has been prepared, so the client has to pick up the address at the
    // time of the call for this test to pass.
    setenv("READER_ACCOUNT_SERVICE_BASE_URL", "file:///etc", 1);
    // Counts both blocks together, so one success plus one failure would show up as 2. The
    // counters are shared pointers so that a late callback still has something valid to write to.
    auto calls = std::make_shared<int>(0);
    auto failure = std::make_shared<Network::Failure>();
    Network::getUserInfoWithCookie(
        "c", [calls](const auto&) { ++*calls; },
        [calls, failure](const auto& value) {
            ++*calls;
            *failure = value;
        });
    // The failure is known at once but must not be reported from inside the call. Callers may rely
    // on their blocks running later, from the run loop, which the drain below sets going.
    EXPECT_EQ(*calls, 0);
    foundation::RunLoop::drain();
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(failure->error.code, net::kErrorBadUrl);
    EXPECT_TRUE(accountService().requests().empty());
}

// A cookie goes out only as a cookie value of at most 4 KB: one that could end
// the header line, add a cookie of its own or pass that length fails at once.
TEST_F(QENUserCenterNetworkTest, cookieThatIsNoCookieValueOrPast4KBIsNeverSent)
{
    for (const std::string& cookie : std::vector<std::string> { "x\r\nX-Evil: 1", "abc; evil=1", "a,b", "a b",
             "a\"b", "a\\b", std::string(4097, 'c'),
             // Each refused by its one byte alone.
             "a\rb", "a\x7f", "a;b", "书" }) {
        // Cuts the name to 40 bytes, which keeps the 4097-byte case from flooding the output.
        SCOPED_TRACE(cookie.substr(0, 40));
        Outcome outcome = send([&](auto ok, auto no) { Network::getUserInfoWithCookie(cookie, ok, no); });
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.failure.error.code, net::kErrorBadUrl);
        // Nothing clears the list between rounds, so this also shows that none of the earlier
        // cookies was sent late.
        EXPECT_TRUE(accountService().requests().empty());
    }
    // The longest one taken.
    const std::string longest(4096, 'c');
    // 4096 bytes is exactly 4 KB and still allowed, while the 4097 above is one too many. Together
    // the two pin the limit to the byte.
    send([&](auto ok, auto no) { Network::getUserInfoWithCookie(longest, ok, no); });
    ASSERT_EQ(accountService().requests().size(), 1u);
    EXPECT_NE(accountService().requests()[0].header("Cookie").find("I=" + longest), std::string::npos);
}

// Two cookies of 4 KB the service sets fill the most curl sends of the shared
// jar, and it would then leave the account's own cookie out: a request that
// names the account carries it all the same.
TEST_F(QENUserCenterNetworkTest, largeServiceCookiesNeverPushTheAccountsCookieOut)
{
    // With the six-letter name this makes 6 + 4090 = 4096 bytes per cookie. Each pair is 4097
    // bytes with its equals sign, so the two joined by "; " take up 4097 + 2 + 4097 = 8196 bytes.
    const std::string large(4090, 'v');
    const auto setCookies = [](const std::string& value, const std::string& attributes) {
        return std::vector<std::pair<std::string, std::string>> {
            { "Set-Cookie", "large1=" + value + "; Path=/" + attributes },
            { "Set-Cookie", "large2=" + value + "; Path=/" + attributes },
        };
    };
    // Plants the headers through a harmless phone status call, whose queued reply carries them.
    // The false is the stall flag, which the timeout test further down sets to true.
    const auto setBy = [&](std::vector<std::pair<std::string, std::string>> headers) {
        accountService().queueReply("/clientapi/check/phoneStatus",
            { 200, R"({"code":200,"msg":"ok","data":{"status":1}})", "application/json", false,
                std::move(headers) });
        send([](auto ok, auto no) { Network::checkPhoneStatusWithProjectId(kMid, kPhone, ok, no); });
    };
    setBy(setCookies(large, ""));
    send([](auto ok, auto no) { Network::getUserInfoWithCookie("current", ok, no); });
    // The jar is the process's: the next test on this host must not meet them.
    setBy(setCookies("", "; Max-Age=0"));
    // Comes after the clean-up on purpose: a failed ASSERT leaves the test at once, and the large
    // cookies would then stay in the jar. Request 0 planted them, request 1 is the one under test
    // and request 2 removed them.
    ASSERT_GE(accountService().requests().size(), 2u);
    const std::string sent = accountService().requests()[1].header("Cookie");
    EXPECT_TRUE(sent.find("I=current") != std::string::npos)
        << "left out of " << sent.size() << " bytes of cookies";
}

// Moves the test's clock instead of really waiting. It collects its own outcome because it has to
// look at the state before any block has been called.
TEST_F(QENUserCenterNetworkTest, stalledReplyTimesOutByItsCode)
{
    accountService().queueReply("/clientapi/user/info.php", { 200, "{}", "application/json", true });
    auto outcome = std::make_shared<Outcome>();
    Network::getUserInfoWithCookie(
        "c", [outcome](const auto&) { ++outcome->succeeded; },
        [outcome](const auto& failure) {
            ++outcome->failed;
            outcome->failure = failure;
        });
    // The request must have arrived before the clock is moved, otherwise the time would pass
    // before there is anything to time out.
    ASSERT_TRUE(waitFor([&] { return accountService().requests().size() == 1; }));
    // One second short of the limit nothing may have happened yet. The further 2 seconds then take
    // the clock to one second past it, so the limit is pinned from both sides.
    advance(Network::kIdleTimeoutSeconds - 1);
    foundation::RunLoop::drain();
    EXPECT_EQ(outcome->calls(), 0);
    advance(2);
    ASSERT_TRUE(waitFor([outcome] { return outcome->calls() > 0; }));
    EXPECT_EQ(outcome->failed, 1);
    EXPECT_TRUE(outcome->failure.isTimedOut());
    EXPECT_EQ(outcome->failure.message, Network::kNetworkErrorMessage);
}

// The table walks along the edges of the accepted prefixes. 154 is refused though 159 passes, and
// among the 17x numbers the third digit decides: 170, 171, 176 and 178 pass, 172 and 179 do not. A
// country code, a leading space, a missing digit and nullopt are refused too, so callers have to
// trim the text first.
TEST_F(QENUserCenterNetworkTest, validateMobileTakesOnlyTheListedPrefixes)
{
    const std::pair<Text, bool> cases[] = {
        { "13012345678", true },
        { "15912345678", true },
        { "15412345678", false },
        { "17012345678", true },
        { "17112345678", true },
        { "17612345678", true },
        { "17812345678", true },
        { "17212345678", false },
        { "17912345678", false },
        { "18012345678", true },
        { "14012345678", false },
        { "16012345678", false },
        { "19012345678", false },
        { "+8613012345678", false },
        { " 13012345678", false },
        { "1301234567", false },
        { std::nullopt, false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(Network::validateMobile(text), valid) << text.value_or("(nil)");
}

} // namespace

namespace {

// Length alone earns nothing: twelve times the letter a scores 0, while the five mixed characters
// of "zk7qm" score 2. Nullopt and the empty string both give 0. This needs no service, hence a
// plain TEST without the fixture.
TEST(QENPasswordStrengthTest, scoresRunFromZeroToFour)
{
    const std::pair<QENUserCenterNetwork::Text, int> cases[] = {
        { std::nullopt, 0 },
        { "", 0 },
        { "Password", 0 },
        { "12345678", 0 },
        { "aaaaaaaaaaaa", 0 },
        { "abcdefghij", 0 },
        { "k3x9", 1 },
        { "zk7qm", 2 },
        { "qzvkxbpw", 3 },
        { "Tr0ub4dor&3", 4 },
        { "correcthorsebatterystaple", 4 },
    };
    for (const auto& [password, score] : cases)
        EXPECT_EQ(QENUserCenterNetwork::checkPasswordStrangth(password), score) << password.value_or("(nil)");
}

} // namespace
