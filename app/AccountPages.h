// AccountPages joins the account module's screens to the session: the login
// screen the login bridge opens (with the bridge as its delegate). It is one
// of the seams RootPages connects at start.
#pragma once

class AccountPages {
public:
    static void connect();
};
