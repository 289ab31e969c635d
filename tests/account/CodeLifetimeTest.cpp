// A code the account service sent serves for the thirty minutes the code
// screen promises, and no longer.
#include "tests/account/AccountServiceTest.h"

namespace {

using Network = QENUserCenterNetwork;

class CodeLifetimeTest : public AccountServiceTest { };

TEST_F(CodeLifetimeTest, aCodeServesThirtyMinutes)
{
    const struct {
        const char* phone;
        double minutes;
        int code;
    } cases[] = {
        { "13800000201", 29, 200 },
        { "13800000202", 31, 405 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        ASSERT_EQ(send([&](auto ok, auto no) {
            Network::sendRegisterMobileVerificationCodeWithProjectId(kMid, std::nullopt, c.phone, ok, no);
        }).code(),
            200);
        const std::string code = accountService().lastCodeTo(c.phone);
        accountService().advanceClock(c.minutes * 60);
        EXPECT_EQ(send([&](auto ok, auto no) {
            Network::registerWithProjectId(kMid, c.phone, "secret1", code, ok, no);
        }).code(),
            c.code);
    }
}

} // namespace
