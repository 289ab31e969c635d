// The login session's start-up entry points, called from one place: the
// hooks it reaches the app through (installed first, before anything reads
// the session), the restore at start (its block runs when the root may be
// shown, possibly more than once), and the per-user chores once the tabs exist.
#pragma once

#include <functional>

class SessionRestore {
public:
    static void install();
    static void loginWithBlock(std::function<void()> block);
    static void initializationAppData();
};
