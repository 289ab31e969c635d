// RechargeLinks: what the recharge pages open outside purchases/, filled by
// the app at start; an empty link does nothing.
#pragma once

#include <functional>

struct RechargeLinks {
    // Opens the side menu (after a recharge started from a push message).
    std::function<void()> openLeftMenu;

    static RechargeLinks& shared()
    {
        static RechargeLinks links;
        return links;
    }
};
