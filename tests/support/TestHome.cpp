#include "tests/support/TestHome.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/WebProcesses.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace testsupport {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "reader-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data()))
        m_path = made;
}

TempDir::~TempDir()
{
    std::error_code error;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, error);
}

void TestHome::SetUp()
{
    m_dir = std::make_unique<TempDir>();
    ASSERT_FALSE(m_dir->path().empty());
    foundation::AppHome::setRoot(m_dir->path());
    m_clock = foundation::RunLoop::useManualClock();
}

void TestHome::TearDown()
{
    foundation::RunLoop::drain();
    foundation::RunLoop::cancelAllTimers();
    foundation::RunLoop::useSystemClock();
    m_clock.reset();
}

TestHome::~TestHome()
{
    // The fixture's members are gone, and with them the web views of the
    // test (a host's window holds its pages past TearDown): the engine's web
    // processes, which write their shader cache into the home, end first.
    // A view kept alive elsewhere keeps its process; that is only told. The
    // engine's processes write into the home they were started for: where
    // the test moved the app to a home of its own (the monkey's stage), they
    // never write into this one, and nothing here waits for them.
    if (m_dir && foundation::AppHome::root() == m_dir->path() && !runningWebProcesses().empty()) {
        const auto ended = waitForWebProcessesToEnd();
        if (!ended)
            std::fprintf(stderr, "a web view outlived the test: %s\n", ended.message());
    }
    m_dir.reset();
}

void TestHome::advance(double seconds) { foundation::RunLoop::advance(seconds); }

void TestHome::keepForReview(const std::filesystem::path& file)
{
    const char* folder = std::getenv("READER_SCREENSHOT_DIR");
    if (!folder)
        return;
    std::error_code error;
    std::filesystem::copy_file(file, std::filesystem::path(folder) / file.filename(),
        std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        ADD_FAILURE() << "cannot keep " << file << " in " << folder << ": " << error.message();
}

std::filesystem::path sourceDir() { return READER_SOURCE_DIR; }

} // namespace testsupport
