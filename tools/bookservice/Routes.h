#pragma once

// The service's routes beyond the data folder's plain answers, one entry per
// area (purchases, store pages, ...), each defined in the area's own file.

#include "tools/bookservice/SideMenuRoutes.h"

namespace bookservice {

class BookData;

// Answers what fills the account state (balance, sign-in, phone reward, VIP)
// of every user record the service sends: the menu's, and the logins'.
UserInfoFiller addExtraRoutes(BookData& data);

} // namespace bookservice
