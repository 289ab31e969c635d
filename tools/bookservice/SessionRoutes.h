#pragma once

// The session's routes: the book service's sync of an account-service login
// ("login.syncUserInfo"), answered with the book-service record of the
// account the cookie names.

namespace bookservice {

class BookData;

void addSessionRoutes(BookData& data);

} // namespace bookservice
