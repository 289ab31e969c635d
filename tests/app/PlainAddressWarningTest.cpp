/*
 * Runs the app's start-up step once per address placed in the account service's environment
 * variable, gathers the log lines it writes, and searches them for each service's not-https
 * warning.
 */
#include "app/SessionRestore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class PlainAddressWarningTest : public AppFixture { };

// A service that takes passwords over plain http to another machine is
// warned about at start; https and the loopback stand-ins are not.
TEST_F(PlainAddressWarningTest, plainHttpToAnotherMachineIsWarnedAboutAtStart)
{
    const std::string variable = foundation::Settings::environmentName("account_service_base_url");
    // The last host merely begins with "localhost", so a check by prefix alone would fail that
    // row.
    const struct {
        const char* address;
        bool warned;
    } cases[] = { { "http://accounts.example.com/", true }, { "https://accounts.example.com/", false },
        { "http://127.0.0.1:8370", false }, { "http://localhost/", false },
        { "http://localhost.example.com/", true } };
    for (const auto& c : cases) {
        setenv(variable.c_str(), c.address, 1);
        std::vector<std::string> lines;
        {
            // The inner block ends the sink's life before lines, which its callback holds by
            // reference, is searched and destroyed.
            auto sink
                = foundation::Log::addSink([&](auto, const std::string& line) { lines.push_back(line); });
            SessionRestore::install();
        }
        bool accountWarned = false, bookWarned = false;
        for (const auto& line : lines) {
            accountWarned |= line.find("account_service_base_url is not https") != std::string::npos;
            bookWarned |= line.find("book_service_base_url is not https") != std::string::npos;
        }
        EXPECT_EQ(accountWarned, c.warned) << c.address;
        EXPECT_FALSE(bookWarned) << "the fixture's book service is on loopback";
    }
    // The variable outlives the test within the process; the checks above are EXPECTs, so a failed
    // row still reaches this removal.
    unsetenv(variable.c_str());
}

} // namespace
