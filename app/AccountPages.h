// AccountPages joins the account module's screens to the session: the login
// screen the login bridge opens (with the bridge as its delegate), and the
// app's own login chooser and login page to the pages that open them
// (AccountPageLinks). It is one of the seams RootPages connects at start.
#pragma once

class AccountPages {
public:
    static void connect();
};
