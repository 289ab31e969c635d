#include "account/session/UserInfoManager.h"

#include "bookdata/Model.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace {

class UserInfoManagerTest : public testsupport::TestHome {
protected:
    // Waits for the write's own completion.
    static bool write(const User& user)
    {
        auto saved = std::make_shared<std::optional<bool>>();
        UserInfoManager::updateUser(user, [saved](bool ok) { *saved = ok; });
        testsupport::waitFor([saved] { return saved->has_value(); });
        foundation::RunLoop::drain();
        return saved->value_or(false);
    }
    static std::size_t rows()
    {
        return records::mainContext().count(store::FetchRequest(Model::kUserInfo)).value_or(99);
    }
};

TEST_F(UserInfoManagerTest, oneRowHoldsEveryFieldAndNilClearsIt)
{
    EXPECT_EQ(UserInfoManager::userInfo(), nullptr);
    User user;
    user.staus = 3;
    user.passid = 900001;
    user.token = "t";
    user.cookie = "c";
    user.avatarURL = "http://127.0.0.1/a.jpg";
    user.vip_expire_time = "(null)";
    user.phone_reward = 1;
    ASSERT_TRUE(write(user));
    auto stored = UserInfoManager::userInfo();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, user);
    auto row = records::mainContext().fetch(store::FetchRequest(Model::kUserInfo));
    ASSERT_TRUE(row && row->size() == 1);
    EXPECT_EQ(row->front()->integerValue("status"), 3);
    EXPECT_EQ(row->front()->stringValue("string1"), "http://127.0.0.1/a.jpg");

    user.avatarURL = std::nullopt;
    user.passid = 800042; // another account overwrites the same row
    ASSERT_TRUE(write(user));
    EXPECT_EQ(rows(), 1u);
    EXPECT_EQ(*UserInfoManager::userInfo(), user);
}

// The record is copied when the write is asked for, and quick writes in a
// row leave one row holding the last.
TEST_F(UserInfoManagerTest, writesCopyAtTheCallAndNeverMakeTwoRows)
{
    User user;
    for (int i = 1; i <= 20; ++i) {
        user.passid = i;
        UserInfoManager::updateUser(user);
    }
    user.passid = 21;
    auto saved = std::make_shared<bool>(false);
    UserInfoManager::updateUser(user, [saved](bool) { *saved = true; });
    user.passid = 999; // a change after the call belongs to no write
    testsupport::waitFor([saved] { return *saved; });
    foundation::RunLoop::drain();
    EXPECT_EQ(rows(), 1u);
    EXPECT_EQ(UserInfoManager::userInfo()->passid, 21);
}

// Stores written before the one-row rule may hold two rows; the next write keeps one.
TEST_F(UserInfoManagerTest, extraRowsOfAnOlderStoreAreDropped)
{
    records::write([](store::Context& context) {
        for (int i = 0; i < 2; ++i)
            context.insertObject(Model::kUserInfo)->setValue("passid", i + 1);
    });
    User user;
    user.passid = 7;
    ASSERT_TRUE(write(user));
    EXPECT_EQ(rows(), 1u);
    EXPECT_EQ(UserInfoManager::userInfo()->passid, 7);
}

} // namespace
