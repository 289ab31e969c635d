// TestHome gives each test a fresh, empty app home in a temporary folder and
// the manual clock; at the end it drops pending timers, runs what the test
// left on the main queue, and deletes the folder.
#pragma once

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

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
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& home() const { return m_dir->path(); }
    std::filesystem::path documents() const { return home() / "Documents"; }
    std::filesystem::path library() const { return home() / "Library"; }
    // Moves the run loop's manual clock forward, firing due timers.
    void advance(double seconds);
    // Spins the run loop until `done` answers true, for work that finishes on
    // other threads (HTTP, the store's writer, web pages). The real-time bound
    // only ends a test that would otherwise hang; answers whether `done` did.
    static bool waitFor(const std::function<bool()>& done, double seconds = 30);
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
