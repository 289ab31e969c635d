#include "stats/VOZivEruva.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/RCCommon.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>

using foundation::UserDefaults;
using foundation::Value;

namespace {

class VOZivEruvaTest : public testsupport::TestHome {
protected:
    Value counts() { return RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName); }
    std::vector<std::string> logged;
    foundation::Observation sink = foundation::Log::addSink(
        [this](foundation::Log::Level, const std::string& text) { logged.push_back(text); });
};

TEST_F(VOZivEruvaTest, nothingIsCountedWithoutAKeyLongerThanOneCharacter)
{
    for (std::optional<std::string> key : { std::optional<std::string>(), std::optional<std::string>(""),
             std::optional<std::string>("k"), std::optional<std::string>("中") }) {
        if (key)
            UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, *key);
        logged.clear();
        VOZivEruva::event("read_back");
        EXPECT_EQ(counts(), Value::object()) << key.value_or("(none)");
        EXPECT_EQ(logged, std::vector<std::string> { VOZivEruva::kNoAppKeyMessage });
    }
}

TEST_F(VOZivEruvaTest, eachEventAddsOneToItsCount)
{
    UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, "0123456789abcdef0123456789abcdef");
    VOZivEruva::event("a");
    VOZivEruva::event("b");
    VOZivEruva::event("a");
    EXPECT_EQ(counts(), (Value { { "a", "2" }, { "b", "1" } }));
    EXPECT_TRUE(logged.empty()); // logging is off unless "LogEnabled" is set

    UserDefaults::standard().setBool(VOZivEruva::kLogEnabledKey, true);
    VOZivEruva::event("a");
    EXPECT_EQ(counts()["a"], "3");
    EXPECT_EQ(logged, std::vector<std::string> { "QuilloSDK_点击事件【a】保存成功" });
}

TEST_F(VOZivEruvaTest, aDamagedCountFileStartsCountingAfresh)
{
    UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, "key");
    std::filesystem::create_directories(documents());
    std::ofstream(RCCommon::pathForFilename(RCCommon::kActionNewFileName)) << "\x01garbage";
    VOZivEruva::event("x");
    EXPECT_EQ(counts(), (Value { { "x", "1" } }));
}

} // namespace
