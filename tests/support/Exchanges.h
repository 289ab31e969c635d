#pragma once

// Waits for the network: a test that counts what a service received, or what
// replies left behind, first lets every exchange under way end.

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkThread.h"
#include "tests/support/Guards.h"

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

} // namespace testsupport
