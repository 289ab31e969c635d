#pragma once

namespace bookservice {
class BookData;
// The side menu's routes: its rows ("version.menu"), the user's balance and
// VIP state ("app.ajaxUserInfo"), nickname changes ("login.modifyUserInfo"),
// and feedback (common questions, the user's messages with the replies,
// sending, marking the replies read).
void addSideMenuRoutes(BookData& data);
} // namespace bookservice
