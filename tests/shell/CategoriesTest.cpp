#include "shell/AdModel.h"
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
    EXPECT_EQ(params.dump(), "{\"token\":null,\"passid\":5}");
    EXPECT_EQ(DictionaryCategories::objectOrNilForKey(params, "token"), nullptr);
    EXPECT_EQ(DictionaryCategories::objectOrNilForKey(params, "absent"), nullptr);
    ASSERT_NE(DictionaryCategories::objectOrNilForKey(params, "passid"), nullptr);
    EXPECT_EQ(*DictionaryCategories::objectOrNilForKey(params, "passid"), 5);
    EXPECT_EQ(DictionaryCategories::objectOrNilForKey(Value { 1, 2 }, "x"), nullptr);
}

TEST(DateCategoriesTest, sameDayMeansLessThanADayApart)
{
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
    EXPECT_TRUE(StringCategories::isChineseWordExist("一"));
    EXPECT_TRUE(StringCategories::isChineseWordExist("龥"));
    EXPECT_FALSE(StringCategories::isChineseWordExist("abc，。")); // punctuation is not an ideograph
    EXPECT_FALSE(StringCategories::isChineseWordExist(""));
}

TEST(AdModelTest, readsIntegersAndTextsWithZerosForMissingOnes)
{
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
