/*
 * Checks the order in which a setting is looked up: the environment, then a JSON file in the
 * home's library, then the default.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/AppHome.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using foundation::Settings;

namespace {

class SettingsTest : public testsupport::TestHome {
protected:
    // The variable belongs to the process, not to the test's home, so left set it would override
    // the file and default in later tests.
    void TearDown() override
    {
        ::unsetenv("READER_BUILD_NUMBER");
        TestHome::TearDown();
    }
    void writeFile(const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the root is set again to have it read.
        std::ofstream(library() / Settings::kFileName) << text;
        foundation::AppHome::setRoot(home());
    }
};

constexpr foundation::Setting kBuild { "build_number", "100" };

TEST_F(SettingsTest, environmentWinsOverFileWhichWinsOverDefault)
{
    auto& settings = Settings::shared();
    EXPECT_EQ(settings.string(kBuild), "100");
    EXPECT_EQ(settings.string("someone_elses_key", "fallback"), "fallback");

    writeFile(R"({"build_number": "205", "someone_elses_key": 12})");
    EXPECT_EQ(settings.string(kBuild), "205");
    // A JSON number comes back as text.
    EXPECT_EQ(settings.string("someone_elses_key", "fallback"), "12");
    EXPECT_EQ(settings.string("absent_key", "its default"), "its default");

    ::setenv("READER_BUILD_NUMBER", "300", 1);
    // Nothing is reloaded in between, so the environment is consulted on each lookup.
    EXPECT_EQ(settings.string(kBuild), "300");
}

TEST_F(SettingsTest, aFileThatIsNotAnObjectLeavesTheDefaults)
{
    writeFile("[1, 2");
    EXPECT_EQ(Settings::shared().string(kBuild), "100");
}

TEST_F(SettingsTest, environmentNameIsPrefixedAndUpperCased)
{
    EXPECT_EQ(Settings::environmentName("book_service_base_url"), "READER_BOOK_SERVICE_BASE_URL");
}

} // namespace
