/*
 * Pins down how a JSON value becomes a BookModal and how that record prints itself. One test sends
 * a table of inputs through initModalWithParams and compares ids by value and other fields by
 * presence; the other checks the start, middle and end of description()'s text. Both work on plain
 * values, with no fixture.
 */
#include "bookdata/BookModal.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

TEST(BookModalTest, keepsValuesAsSentAndTurnsIdsIntoText)
{
    struct Case {
        const char* name;
        Value params;
        std::optional<std::string> bookId;
        std::optional<std::string> urlId;
        bool hasTitle;
        bool hasLatestChapter;
    };
    // Number 42 and text "42" must both give bookId "42". A null title counts as absent, just like
    // a missing key. The shelf dictionary's "bookId" key does not fill bookId, which is read from
    // "id", and an array gives an empty record even when its first element has an id.
    const Case cases[] = {
        { "number ids",
            Value::parse(R"({"id":42,"url_id":60001,"title":"雾港来信","latest_chapter":"第三章"})"), "42",
            "60001", true, true },
        { "text ids", Value::parse(R"({"id":"42","url_id":"u-1"})"), "42", "u-1", false, false },
        { "null title", Value::parse(R"({"id":7,"title":null})"), "7", std::nullopt, false, false },
        { "shelf dictionary", Value::parse(R"({"bookId":"10001","bookName":"x","title":"x"})"), std::nullopt,
            std::nullopt, true, false },
        { "empty", Value::object(), std::nullopt, std::nullopt, false, false },
        { "not an object", Value::parse(R"([{"id":1,"title":"x"}])"), std::nullopt, std::nullopt, false,
            false },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        BookModal modal = BookModal::initModalWithParams(item.params);
        EXPECT_EQ(modal.bookId, item.bookId);
        EXPECT_EQ(modal.url_id, item.urlId);
        EXPECT_EQ(modal.title.has_value(), item.hasTitle);
        EXPECT_EQ(modal.latest_chapter.has_value(), item.hasLatestChapter);
        EXPECT_FALSE(modal.isSelected);
        EXPECT_FALSE(modal.isTushu);
    }

    // Unlike the ids, word keeps the JSON type it came with, so "12000" stays a string.
    BookModal wordAsText = BookModal::initModalWithParams(Value::parse(R"({"word":"12000"})"));
    ASSERT_TRUE(wordAsText.word);
    EXPECT_TRUE(wordAsText.word->is_string());
}

TEST(BookModalTest, descriptionListsTheFieldsInOrder)
{
    BookModal modal
        = BookModal::initModalWithParams(Value::parse(R"({"author":"林秋白","id":42,"word":12000})"));
    modal.isSelected = true;
    const std::string text = modal.description();
    EXPECT_TRUE(
        text.starts_with("\n author = 林秋白 , \n            autoBuy = (null),\n            bookId = 42,"));
    EXPECT_NE(text.find("\n            word = 12000,"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n            isSelected = 1"));
    // An unset autoBuy is printed as (null), but an unset latest_chapter must not appear at all.
    EXPECT_EQ(text.find("latest_chapter"), std::string::npos);
}

} // namespace
