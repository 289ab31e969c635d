// TestHome gives each test a fresh, empty app home in a temporary folder and
// the manual clock; at the end it drops pending timers and runs what the test
// left on the main queue, and once the fixture is gone, waits for the web
// processes to end and deletes the folder.
#pragma once

#include "platform/foundation/Clock.h"
#include "tests/support/Guards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

// A temporary folder removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class TestHome : public ::testing::Test {
public:
    ~TestHome() override;

protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return m_dir->path(); }
    std::filesystem::path documents() const { return home() / "Documents"; }
    std::filesystem::path library() const { return home() / "Library"; }
    // Moves the run loop's manual clock forward, firing due timers.
    void advance(double seconds);
    // Spins the run loop until `done` answers true, for work that finishes on
    // other threads (HTTP, the store's writer, web pages); the guard
    // (Guards.h) only ends a test that would otherwise hang. Answers whether
    // `done` did; with the event's name, a failure that names it.
    static bool waitFor(const std::function<bool()>& done, double seconds = kGuardSeconds)
    {
        return testsupport::waitFor(done, seconds);
    }
    static ::testing::AssertionResult waitFor(
        const std::function<bool()>& done, const std::string& event, double seconds = kGuardSeconds)
    {
        return testsupport::waitFor(done, event, seconds);
    }
    // Copies a file the test wrote (a screenshot) into $READER_SCREENSHOT_DIR
    // when that is set, for people to look at.
    static void keepForReview(const std::filesystem::path& file);

    std::shared_ptr<foundation::ManualClock> m_clock;

private:
    std::unique_ptr<TempDir> m_dir;
};

// The folder of test fixtures that belong to the source tree.
std::filesystem::path sourceDir();

} // namespace testsupport
