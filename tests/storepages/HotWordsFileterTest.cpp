/*
 * Checks how hot words are fetched, stored and handed out in random order with colours. A refresh
 * asks the service and puts the reply's words in the user defaults; the static reader and the
 * shuffling methods work from that stored list, so the tests either script a reply or write the
 * list directly. The daily check keeps the date of its previous run in the defaults too, and the
 * tests move the clock to trigger it.
 */
#include "storepages/HotWordsFileter.h"
#include "tests/storepages/StoreFixture.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

using foundation::Value;

namespace {

class HotWordsFileterTest : public StoreFixture {
protected:
    // Refreshes and answers the completion's flag.
    bool refresh()
    {
        // The flag is shared with the completion, so a late call still has somewhere to write. The
        // filter itself is a temporary that dies at the end of the next statement, and the
        // completion must arrive all the same.
        auto result = std::make_shared<std::optional<bool>>();
        HotWordsFileter().refreshHotWords([result](bool success) { *result = success; });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return result->value_or(false);
    }
    static void store(const std::vector<std::string>& words)
    {
        Value list = Value::array();
        for (const auto& word : words)
            list.push_back(word);
        foundation::UserDefaults::standard().setArray(HotWordsFileter::kHotWordsKey, list);
    }
};

TEST_F(HotWordsFileterTest, dailyCheckRefreshesOnlyWhenThePreviousCheckIsADayOld)
{
    // Hours add up from step to step: the checks fall at 0, 23, 46, 70 and 95. At 46 the last
    // fetch is 46 hours old but the previous check only 23, so nothing is fetched; the steps of 24
    // and 25 both reach a day, for 3 requests in total.
    struct Step {
        double hoursLater;
        bool refreshes;
    } steps[] = {
        { 0, true }, // first launch
        { 23, false }, // and the wait starts again from here
        { 23, false },
        { 24, true }, // exactly a day after the previous check
        { 25, true },
    };
    int expected = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.hoursLater);
        advance(step.hoursLater * 3600);
        HotWordsFileter().refreshHotWordsEveryDay();
        expected += step.refreshes;
        if (step.refreshes) {
            ASSERT_TRUE(waitFor([&] { return requestsFor("search", "hotWords") == expected; }));
        }
        foundation::RunLoop::drain();
        EXPECT_EQ(requestsFor("search", "hotWords"), expected);
        // The date is rewritten on each step, fetched or not, which is what restarts the wait.
        auto checked = foundation::UserDefaults::standard().dateForKey(HotWordsFileter::kRefreshTimeKey);
        ASSERT_TRUE(checked);
        EXPECT_DOUBLE_EQ(checked->timeIntervalSince1970, foundation::Date::now().timeIntervalSince1970);
    }
    // The sample service's words are stored in its order.
    ASSERT_TRUE(waitFor([] { return HotWordsFileter::storedHotWords().size() == 8; }));
    EXPECT_EQ(HotWordsFileter::storedHotWords().front(), "雾港来信");
}

TEST_F(HotWordsFileterTest, aSuccessfulReplyReplacesTheWordsAndAFailedOneKeepsThem)
{
    // The rows run in order and build on each other: the failure row can show that words are kept
    // only because the first row stored three.
    struct Case {
        const char* name;
        Value reply;
        bool success;
        std::vector<std::string> stored;
    } cases[] = {
        { "words in order, twice kept, missing and null skipped",
            { { "status", 1 },
                { "data",
                    Value::array({ { { "hot", "甲" } }, { { "other", "x" } }, { { "hot", nullptr } },
                        { { "hot", "乙" } }, { { "hot", "甲" } } }) } },
            true, { "甲", "乙", "甲" } },
        { "a failure keeps them", { { "status", 0 }, { "message", "忙" } }, false, { "甲", "乙", "甲" } },
        { "an empty list empties them", { { "status", 1 }, { "data", Value::array() } }, true, {} },
        { "no data empties them too", { { "status", 1 } }, true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().queueReply("search.hotWords", bookservice::ScriptedReply::json(c.reply));
        EXPECT_EQ(refresh(), c.success);
        EXPECT_EQ(HotWordsFileter::storedHotWords(), c.stored);
    }
}

TEST_F(HotWordsFileterTest, randomOrderIsAPermutationAndNeighbourColoursDiffer)
{
    const std::vector<std::string> words { "一", "二", "三", "四", "五", "六", "七", "八" };
    store(words);
    auto sorted = words;
    std::sort(sorted.begin(), sorted.end());
    const auto& palette = HotWordsFileter::palette();
    // The order is random, so one run could pass by luck. Both lists are sorted before comparing,
    // which exposes a lost or doubled word.
    for (int run = 0; run < 40; ++run) {
        HotWordsFileter filter;
        auto shuffled = filter.randomHotWords();
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(shuffled, sorted);
        auto colors = filter.randomHotWordsColors();
        ASSERT_EQ(colors.size(), words.size());
        for (std::size_t i = 0; i < colors.size(); ++i) {
            EXPECT_NE(std::find(palette.begin(), palette.end(), colors[i]), palette.end());
            if (i > 0) {
                EXPECT_FALSE(colors[i] == colors[i - 1]);
            }
        }
    }
    // A single word has no neighbour to differ from and still gets one colour.
    store({ "一" });
    EXPECT_EQ(HotWordsFileter().randomHotWordsColors().size(), 1u);
    store({});
    EXPECT_TRUE(HotWordsFileter().randomHotWords().empty());
}

} // namespace
