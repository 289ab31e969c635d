/*
 * Checks the client's public calls on a temporary home, with no service running: what makes an
 * event count, what starting stores and which ids a web page may send. Events go through the
 * client into the file of new clicks, which counts() reads back, while a log sink collects the
 * messages. Several tests write the app key straight into the user defaults and do without a start
 * call, because event() looks for the key there.
 */
#include "stats/VOZivEruva.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "stats/RCCommon.h"
#include "stats/RCContainer.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCEventIds.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using foundation::UserDefaults;
using foundation::Value;

namespace {

class VOZivEruvaTest : public testsupport::TestHome {
protected:
    void TearDown() override
    {
        // A start call can leave the shared container listening for notifications, which would
        // carry over into the next test.
        RCContainer::instance().unregisterFromNotifications();
        TestHome::TearDown();
    }
    Value counts() { return RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName); }
    std::vector<std::string> logged;
    // Stands after the list it fills, so it is destroyed before it.
    foundation::Observation sink = foundation::Log::addSink(
        [this](foundation::Log::Level, const std::string& text) { logged.push_back(text); });
};

TEST_F(VOZivEruvaTest, nothingIsCountedWithoutAKeyLongerThanOneCharacter)
{
    // The last key is one character but three bytes in UTF-8, so a check on the byte length would
    // wrongly let it through. In the first round nothing is stored, which covers a missing key.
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

    // Turning the log on changes only what is written to it: the count goes on from 2 to 3.
    VOZivEruva::setLogEnabled(true);
    VOZivEruva::event("a");
    EXPECT_EQ(counts()["a"], "3");
    EXPECT_EQ(logged, std::vector<std::string> { "QuilloSDK_点击事件【a】保存成功" });
}

TEST_F(VOZivEruvaTest, startStoresItsSettingsAndNeedsAKey)
{
    // An empty key stops the start before anything is stored, so the integral flag passed as true
    // must not show up in the defaults.
    VOZivEruva::startWithAppkey("", "reader_ios", "appstore_V1.3.1", false, true);
    EXPECT_EQ(logged, std::vector<std::string> { "QuilloSDK_请输入appKey" });
    EXPECT_FALSE(UserDefaults::standard().objectForKey(RCDefaultsKeys::kIsIntegral));

    VOZivEruva::startWithAppkey("k1", "reader_ios", "", true, true);
    EXPECT_EQ(UserDefaults::standard().stringForKey(RCDefaultsKeys::kEncryptDecodeKey), "k1");
    EXPECT_EQ(UserDefaults::standard().stringForKey(RCDefaultsKeys::kAppProjectName), "reader_ios");
    EXPECT_TRUE(UserDefaults::standard().boolForKey(RCDefaultsKeys::kIsAssistant));
    EXPECT_FALSE(UserDefaults::standard().stringForKey(RCDefaultsKeys::kChannel)); // empty: not stored
    // With no channel stored, the client falls back to this name.
    EXPECT_EQ(RCCommon::channelString(), "AppStore");
}

TEST_F(VOZivEruvaTest, pageEventIdsMustBeShortPlainTexts)
{
    UserDefaults::standard().setString(VOZivEruva::kEncryptDecodeKey, "0123456789abcdef0123456789abcdef");
    VOZivEruva::setLogEnabled(true);
    // One value for each reason to refuse: not a string, empty, one character over the limit of
    // 64, a space, a percent sign, letters outside ASCII, and a quote with a brace. Each must log
    // one line and leave the counts untouched; the 64-character id below is accepted.
    const Value refused[]
        = { 12, nullptr, Value::array({ "a" }), "", std::string(65, 'x'), "a b", "a%41", "页面", "a\"}" };
    for (const auto& code : refused) {
        logged.clear();
        VOZivEruva::eventFromPage(code);
        ASSERT_EQ(logged.size(), 1u) << code;
        EXPECT_EQ(logged[0].rfind("QuilloSDK_保存点击事件【", 0), 0u) << code;
    }
    EXPECT_EQ(counts(), Value::object());
    VOZivEruva::eventFromPage("store_banner-1.top");
    VOZivEruva::eventFromPage(std::string(64, 'x'));
    EXPECT_EQ(counts(), (Value { { "store_banner-1.top", "1" }, { std::string(64, 'x'), "1" } }));
}

TEST_F(VOZivEruvaTest, theAppCountsEachListedIdOnlyHere)
{
    // A set, so an id that several table entries share counts once: 127 is the number of distinct
    // ids, not of entries. It has to be changed when a new id joins the table.
    std::set<std::string_view> ids;
    for (const auto& entry : RCEventIds::kTable)
        ids.insert(entry.eventId);
    EXPECT_EQ(ids.size(), 127u);
    for (auto id : RCEventIds::kAnalyticsOnly)
        EXPECT_FALSE(ids.count(id)) << id;
}

} // namespace
