// QENAccountEntries connects the password and binding screens to the rest of
// the app at start: "忘记密码？" on the login screens opens the recovery, and
// AccountScreenLinks gets the makers the side menu, the profile and the store
// pages open the password change and the phone binding with. The app calls
// connect() once, with the other seams.
#pragma once

class QENAccountEntries {
public:
    static void connect();
};
