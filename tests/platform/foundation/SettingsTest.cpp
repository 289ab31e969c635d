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
    void TearDown() override
    {
        ::unsetenv("READER_BUILD_NUMBER");
        TestHome::TearDown();
    }
    void writeFile(const std::string& text)
    {
        std::ofstream(library() / Settings::kFileName) << text;
        foundation::AppHome::setRoot(home());
    }
};

TEST_F(SettingsTest, environmentWinsOverFileWhichWinsOverDefault)
{
    auto& settings = Settings::shared();
    EXPECT_EQ(settings.string(Settings::kBookServiceBaseURL), "http://127.0.0.1:8360/");
    EXPECT_EQ(settings.string(Settings::kBuildNumber), "100");
    EXPECT_EQ(settings.string("someone_elses_key", "fallback"), "fallback");

    writeFile(R"({"build_number": "205", "someone_elses_key": 12})");
    EXPECT_EQ(settings.string(Settings::kBuildNumber), "205");
    EXPECT_EQ(settings.string("someone_elses_key", "fallback"), "12");
    EXPECT_EQ(settings.string(Settings::kBookServiceBaseURL), "http://127.0.0.1:8360/");

    ::setenv("READER_BUILD_NUMBER", "300", 1);
    EXPECT_EQ(settings.string(Settings::kBuildNumber), "300");
}

TEST_F(SettingsTest, aFileThatIsNotAnObjectLeavesTheDefaults)
{
    writeFile("[1, 2");
    EXPECT_EQ(Settings::shared().string(Settings::kParamKeyText), "{K4M72Q83-WXZT-5j61-RVNP-47H26F93C58B}");
}

TEST_F(SettingsTest, environmentNameIsPrefixedAndUpperCased)
{
    EXPECT_EQ(Settings::environmentName(Settings::kBookServiceBaseURL), "READER_BOOK_SERVICE_BASE_URL");
}

TEST_F(SettingsTest, accessSigningKeyIs32HexDigits)
{
    std::string key = Settings::shared().string(Settings::kAccessSigningKey);
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
}

} // namespace
