#pragma once

// The session's routes: the book service's sync of an account-service login
// ("login.syncUserInfo"), answered with the book-service record of the
// account the cookie names.

#include "tools/bookservice/SideMenuRoutes.h"

namespace bookservice {

class BookData;

// `fill` adds the account's state (balance, sign-in, VIP) to the record.
void addSessionRoutes(BookData& data, UserInfoFiller fill = {});

} // namespace bookservice
