/*
 * Checks small helpers that look things up in loosely typed values, compare dates, test strings
 * and build a model from a dictionary. The lookups share one rule: a missing entry, a stored null
 * or a container of the wrong kind reads as nothing and raises no error. The tests share no state,
 * and those built on a table print the failing case.
 */
#include "shell/AdModel.h"
#include "shell/ArrayCategories.h"
#include "shell/DateCategories.h"
#include "shell/DictionaryCategories.h"
#include "shell/StringCategories.h"

#include <gtest/gtest.h>

using foundation::Date;
using foundation::Value;

TEST(DictionaryCategoriesTest, nullIsStoredForNothingAndReadAsNothing)
{
    Value params;
    DictionaryCategories::setObjectOrNil(params, std::nullopt, "token");
    DictionaryCategories::setObjectOrNil(params, Value(5), "passid");
    // The null is written out and its key is not left out. Keys also keep the order in which they
    // were set, as sorting would put passid first.
    EXPECT_EQ(params.dump(), "{\"token\":null,\"passid\":5}");
    EXPECT_EQ(DictionaryCategories::objectOrNilForKey(params, "token"), nullptr);
    EXPECT_EQ(DictionaryCategories::objectOrNilForKey(params, "absent"), nullptr);
    ASSERT_NE(DictionaryCategories::objectOrNilForKey(params, "passid"), nullptr);
    EXPECT_EQ(*DictionaryCategories::objectOrNilForKey(params, "passid"), 5);
    // This value is an array, so a lookup by key finds nothing.
    EXPECT_EQ(DictionaryCategories::objectOrNilForKey(Value { 1, 2 }, "x"), nullptr);
}

TEST(DateCategoriesTest, sameDayMeansLessThanADayApart)
{
    // What counts is the distance in seconds, not the calendar day, and the order of the dates
    // does not matter. 100 and 86499.5 lie 86399.5 s apart and match; 0 and 86400 are exactly a
    // day apart and do not.
    struct Case {
        double a, b;
        bool same;
    } cases[] = {
        { 0, 3600, true }, // 23:30 and 00:30 of the next day
        { 0, 86400, false },
        { 86400, 0, false },
        { 100, 86499.5, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateCategories::isTheSameDayFromDate(Date { c.a }, Date { c.b }), c.same)
            << c.a << " " << c.b;
}

TEST(StringCategoriesTest, chineseWordExist)
{
    EXPECT_TRUE(StringCategories::isChineseWordExist("abc中"));
    // U+4E00 here and U+9FA5 on the next line are the two ends of the classic ideograph range, so
    // both bounds must be included.
    EXPECT_TRUE(StringCategories::isChineseWordExist("一"));
    EXPECT_TRUE(StringCategories::isChineseWordExist("龥"));
    EXPECT_FALSE(StringCategories::isChineseWordExist("abc，。")); // punctuation is not an ideograph
    EXPECT_FALSE(StringCategories::isChineseWordExist(""));
}

TEST(AdModelTest, readsIntegersAndTextsWithZerosForMissingOnes)
{
    // The text "1" is read as the number 1. The absent offline and the null showtime both become
    // 0, while a null link stays empty as nullopt.
    AdModel model = AdModel::initWithData(Value { { "online", "1" }, { "frequency", 3 },
        { "showtime", nullptr }, { "image_url", "http://h/a.png" }, { "link", nullptr } });
    EXPECT_EQ(model.online, 1);
    EXPECT_EQ(model.offline, 0);
    EXPECT_EQ(model.frequency, 3);
    EXPECT_EQ(model.showtime, 0);
    EXPECT_EQ(model.image_url, "http://h/a.png");
    EXPECT_EQ(model.link, std::nullopt);
    EXPECT_EQ(AdModel::initWithData(Value()), AdModel());
}

TEST(StringCategoriesTest, aUrlNeedsASchemeAndAHost)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        { "http://example.org", true },
        { "https://example.org/a/b?c=d#e", true },
        { "ftp://user:pw@files.example.org:21/x", true },
        { "myapp://open", true },
        { "http://[::1]:8080/", true },
        { "http://", false },
        { "http:///path", false },
        { "mailto:reader@example.org", false },
        { "example.org/a", false },
        { "//example.org/a", false },
        { "http://exa mple.org", false },
        { "http://example.org:80x/", false },
        { "1http://example.org", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringCategories::isValidateURL(c.text), c.valid) << c.text;
}

TEST(ArrayCategoriesTest, thePastTheEndIndexAndTheNullMarkerReadAsNothing)
{
    const Value rows = Value::parse(R"([[1, null, 3], null, "not rows", []])");
    struct Case {
        std::size_t section, row;
        std::optional<int> found;
    } cases[] = {
        { 0, 0, 1 }, { 0, 2, 3 }, { 0, 1, std::nullopt }, // the null marker
        { 0, 3, std::nullopt }, // the count itself
        { 1, 0, std::nullopt }, // a null section
        { 2, 0, std::nullopt }, // a section that is not an array
        { 3, 0, std::nullopt }, // an empty section
        { 4, 0, std::nullopt }, // past the sections
    };
    for (const auto& c : cases) {
        const Value* found = ArrayCategories::objectForKeyedSubscript(rows, { c.section, c.row });
        // A null pointer turns into nullopt, so hits and misses go through one comparison.
        EXPECT_EQ(found ? std::optional<int>(found->get<int>()) : std::nullopt, c.found)
            << c.section << "/" << c.row;
    }
    // Index 1 holds a null and index 4 equals the number of sections, so both read as nothing.
    EXPECT_EQ(ArrayCategories::safe1ObjectAtIndex(rows, 1), nullptr);
    EXPECT_EQ(ArrayCategories::objectAtIndexedSubscript2(rows, 4), nullptr);
    ASSERT_NE(ArrayCategories::objectAtIndexedSubscript2(rows, 2), nullptr);
    EXPECT_EQ(*ArrayCategories::objectAtIndexedSubscript2(rows, 2), "not rows");
    EXPECT_EQ(ArrayCategories::safe1ObjectAtIndex(Value { { "a", 1 } }, 0), nullptr) << "not an array";
}
