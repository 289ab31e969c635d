// The main of every test program: the run loop belongs to the thread that runs
// the tests, as it belongs to the main thread in the app.
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // No accessibility bridge: GTK's start-up (web views, windows) otherwise
    // looks for the accessibility bus and, on a loaded machine without one,
    // can block on it for minutes.
    setenv("NO_AT_BRIDGE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    return RUN_ALL_TESTS();
}
