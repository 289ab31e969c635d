// The main of every test program: the run loop belongs to the thread that runs
// the tests, as it belongs to the main thread in the app.
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/Guards.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

// An X server started without -noreset resets each time its last client leaves
// and refuses connections while it does; under load, a suite of short programs
// meets that moment. One connection held for the program's life keeps the
// server from resetting under its windows, and the first connection waits out
// a reset already under way (a server that never answers costs a short guard).
Display* heldDisplay = nullptr;

void holdDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return;
    for (const auto end = testsupport::guardDeadline(5);
         !heldDisplay && std::chrono::steady_clock::now() < end;) {
        heldDisplay = XOpenDisplay(nullptr);
        if (!heldDisplay)
            usleep(50'000);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // No accessibility bridge: GTK's start-up (web views, windows) otherwise
    // looks for the accessibility bus and, on a loaded machine without one,
    // can block on it for minutes.
    setenv("NO_AT_BRIDGE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // A time scale the guards refuse stops the program here, before any test.
    testsupport::checkTimeScale();
    holdDisplay();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    return RUN_ALL_TESTS();
}
