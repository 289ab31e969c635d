#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <string>

namespace bookservice {
class BookData;
// Fills in what another area keeps of a user (the balance, the rewards).
using UserInfoFiller = std::function<void(const std::string& passid, foundation::Value& info)>;
// The side menu's routes: its rows ("version.menu"), the user's balance and
// VIP state ("app.ajaxUserInfo"), nickname changes ("login.modifyUserInfo"),
// and feedback (common questions, the user's messages with the replies,
// sending, marking the replies read). Answers the filler that puts the
// nickname a user chose into the service's other records.
UserInfoFiller addSideMenuRoutes(BookData& data, UserInfoFiller fillUserInfo = {});
} // namespace bookservice
