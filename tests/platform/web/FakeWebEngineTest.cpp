// The fake engine's list of engines at the end of a program: an engine kept by
// a static made before the list still takes itself off when it goes last.
#include "platform/web/FakeWebEngine.h"
#include "tests/support/KilledWriter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kPipeVariable = "FAKE_ENGINE_EXIT_PIPE";

} // namespace

// Runs only as the child of the test below, in a fresh process: its static
// holder exists before the first engine makes the list.
TEST(FakeWebEngineAtExit, keepsAnEngineInAStatic)
{
    const int fd = testsupport::killedWriterPipe(kPipeVariable);
    if (fd < 0)
        GTEST_SKIP() << "started by anEngineDestroyedAfterTheListAtExitIsNoUseAfterFree";
    static std::unique_ptr<web::FakeWebEngine> kept;
    kept = std::make_unique<web::FakeWebEngine>();
    testsupport::reportCount(fd, 1);
    std::exit(0);
}

TEST(FakeWebEngineTest, anEngineDestroyedAfterTheListAtExitIsNoUseAfterFree)
{
    auto run
        = testsupport::runAndKillWriter("FakeWebEngineAtExit.keepsAnEngineInAStatic", {}, kPipeVariable, 2);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.reported, 1);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "child status " << run.status;
}
