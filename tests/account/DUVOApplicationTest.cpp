/*
 * Checks how the shared session answers the pass id, the auto-register flag and the token: from
 * the keychain item first, else from the current user, whose value is then written to the
 * keychain. The tests set a user through the fixture, read through the session, and look at the
 * keychain directly to see what was stored.
 */
#include "account/DUVOApplication.h"

#include "platform/foundation/Keychain.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>

using foundation::Keychain;

namespace {

class DUVOApplicationTest : public testsupport::TestHome {
protected:
    // The session is one object for the whole process, so a user left in it would carry over into
    // the next test.
    void TearDown() override
    {
        session.setUser(nullptr);
        TestHome::TearDown();
    }
    void setUser(std::int64_t passid, std::optional<std::string> token, std::int64_t isAutoRegister)
    {
        auto user = std::make_shared<User>();
        user->passid = passid;
        user->token = std::move(token);
        user->is_auto_register = isAutoRegister;
        session.setUser(user);
    }
    DUVOApplication& session = DUVOApplication::sharedApplication();
};

// A stored item wins; a missing one is answered from the user and stored as
// decimal text; with no user nothing is stored.
TEST_F(DUVOApplicationTest, integerItemsFallBackToTheUserAndAreStored)
{
    struct Case {
        const char* item;
        std::function<std::int64_t()> read;
    } items[] = {
        { DUVOApplication::kFolivoPassIdItem, [this] { return session.folivoPassId(); } },
        { DUVOApplication::kIsAutoRegisterItem, [this] { return session.is_auto_register(); } },
    };
    for (const auto& c : items) {
        session.setUser(nullptr);
        ASSERT_TRUE(Keychain::remove(c.item));
        // Zero is only the answer here, not stored: a kept "0" would win over the user set next.
        EXPECT_EQ(c.read(), 0) << c.item;
        EXPECT_EQ(Keychain::get(c.item), std::nullopt) << c.item;

        // One number fills both fields, so the same expectations fit either row.
        setUser(1234567, "t", 1234567);
        EXPECT_EQ(c.read(), 1234567) << c.item;
        EXPECT_EQ(Keychain::get(c.item), "1234567") << c.item;

        setUser(9, "t", 9); // the stored item now wins over the user
        EXPECT_EQ(c.read(), 1234567) << c.item;
    }
}

TEST_F(DUVOApplicationTest, tokenFallsBackToTheUserOnlyWhenItHasOne)
{
    // A user without a token leaves the item absent, so the next user's token can still be picked
    // up.
    setUser(5, std::nullopt, 1);
    EXPECT_EQ(session.folivoToken(), std::nullopt);
    EXPECT_EQ(Keychain::get(DUVOApplication::kFolivoTokenItem), std::nullopt);

    setUser(5, "user-token", 1);
    EXPECT_EQ(session.folivoToken(), "user-token");
    EXPECT_EQ(Keychain::get(DUVOApplication::kFolivoTokenItem), "user-token");
    EXPECT_EQ(Keychain::get(DUVOApplication::kFolivoPassIdItem), std::nullopt); // untouched

    // The user still holds "user-token", so reading "new-token" shows the item wins.
    ASSERT_TRUE(session.setFolivoToken("new-token"));
    EXPECT_EQ(session.folivoToken(), "new-token");
}

TEST_F(DUVOApplicationTest, settersWriteDecimalTextItems)
{
    ASSERT_TRUE(session.setFolivoPassId(-42));
    ASSERT_TRUE(session.setIs_auto_register(0));
    EXPECT_EQ(Keychain::get(DUVOApplication::kFolivoPassIdItem), "-42");
    EXPECT_EQ(session.folivoPassId(), -42);
    EXPECT_EQ(session.is_auto_register(), 0);
}

TEST_F(DUVOApplicationTest, rechargeStyleIsKeptInMemory)
{
    session.setRechargeStyle(DUVOApplication::RechargeFromReader);
    EXPECT_EQ(session.rechargeStyle(), 1);
    // Put back because the shared session would keep 1 for later tests.
    session.setRechargeStyle(0);
}

} // namespace
