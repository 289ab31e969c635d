// RCIntegralTimers holds the two one-shot points timers of the statistics
// client and when each is due, so the time left can be saved at a background
// entry. The container owns the one instance and fills in onFire.
#pragma once

#include "platform/foundation/Timer.h"

#include <functional>
#include <memory>

struct RCIntegralTimers {
    std::shared_ptr<foundation::Timer> timerNew;
    std::shared_ptr<foundation::Timer> timerActivate;
    double newFireTime = 0; // on the run loop's clock
    double activateFireTime = 0;
    // Called on the main thread when a timer fires: true for the "new" timer.
    std::function<void(bool isNew)> onFire;

    void invalidateAll()
    {
        if (timerNew)
            timerNew->invalidate();
        if (timerActivate)
            timerActivate->invalidate();
        timerNew.reset();
        timerActivate.reset();
    }
};
