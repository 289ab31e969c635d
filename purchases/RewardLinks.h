// RewardLinks: what the sign-in and novice-award pages open outside
// purchases/ (the side menu's actions and the root tabs), filled by the app at
// start; an empty link does nothing.
#pragma once

#include <functional>

struct RewardLinks {
    // Login or registration (the side menu's login, no sender).
    std::function<void()> login;
    // The profile page, or login for an anonymous user.
    std::function<void()> editProfile;
    // Closes the side menu and selects a root tab (0 the shelf, 1 the store).
    std::function<void(int tab)> showTab;
    // The recharge page on the root stack, without animation.
    std::function<void()> recharge;

    static RewardLinks& shared()
    {
        static RewardLinks links;
        return links;
    }
};
