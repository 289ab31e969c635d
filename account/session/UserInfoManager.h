// UserInfoManager keeps the current user in the object store as the single
// row of "UserInfo". A write copies the record's fields on the calling thread
// and upserts that one row in one transaction on the store's writer queue, so
// a later change of the record never leaks into an earlier write, and the
// store never holds two rows (extra rows left by older stores are dropped).
#pragma once

#include "account/User.h"

#include <functional>
#include <memory>

class UserInfoManager {
public:
    // A record filled from the stored row (main-queue context), or nullptr
    // when there is none or the fetch fails.
    static std::shared_ptr<User> userInfo();
    // Returns at once; `done` (on the writer queue) hears whether the save worked.
    static void updateUser(const User& user, std::function<void(bool saved)> done = nullptr);
};
