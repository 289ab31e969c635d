#pragma once

// Waits for the network: a test that counts what a service received, or what
// replies left behind, first lets every exchange under way end.

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkThread.h"
#include "tests/support/Guards.h"

#include <algorithm>
#include <memory>

namespace testsupport {

// Waits until no exchange is under way and every completion has run.
inline bool settleExchanges()
{
    auto idle = std::make_shared<bool>(false);
    net::NetworkThread::shared().whenIdle([idle] { *idle = true; });
    bool reached = waitFor([idle] { return *idle; });
    foundation::RunLoop::drain();
    return reached;
}

// Advances the clock `seconds`, a second at a time, letting every exchange
// end before the next second: one started at once or on a timer reaches its
// service, where advancing in one step could time it out on the way.
inline bool settleExchangesAdvancing(double seconds)
{
    for (double passed = 0; passed < seconds; passed += 1) {
        if (!settleExchanges())
            return false;
        foundation::RunLoop::advance(std::min(1.0, seconds - passed));
    }
    return settleExchanges();
}

} // namespace testsupport
