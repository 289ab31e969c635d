// BookInfo is one book on the shelf: an online novel, a printed book or a
// local text file. Online books are keyed by bookID (decimal text), local
// text books by bookName with bookType 2; RCBookInfoManager is the only writer.
#pragma once

#include "bookdata/BookType.h"
#include "platform/foundation/Date.h"
#include "platform/store/Object.h"

#include <cstdint>
#include <optional>
#include <string>

// A typed, read-only face over a stored record: the object keeps no fields of its own, and each
// accessor looks its value up by key through the base class when called. Every result is optional,
// so callers must decide what an unset value means to them.
class BookInfo : public store::Object {
public:
    static constexpr const char* kEntityName = "BookInfo";
    // These strings are the keys under which values are looked up, so they must match the stored
    // records exactly. Changing one doesn't rename anything already saved; it makes the accessor
    // look under another key.
    static constexpr const char* kBookID = "bookID";
    static constexpr const char* kUrlID = "url_id";
    static constexpr const char* kBookName = "bookName";
    static constexpr const char* kBookAuthor = "bookAuthor";
    static constexpr const char* kBookCategoryName = "bookCategoryName";
    static constexpr const char* kImageLink = "image_link";
    static constexpr const char* kComment = "comment";
    static constexpr const char* kTag = "tag";
    static constexpr const char* kPtag = "ptag";
    static constexpr const char* kWord = "word";
    static constexpr const char* kOver = "over";
    static constexpr const char* kVip = "vip";
    static constexpr const char* kAutoBuy = "autoBuy";
    // Capital N here, whereas BookModal reads "is_new" from its dictionaries; the two keys are not
    // interchangeable.
    static constexpr const char* kIsNew = "is_New";
    static constexpr const char* kBookType = "bookType";
    static constexpr const char* kSourceType = "sourceType";
    static constexpr const char* kReadingLocation = "readingLocation";
    static constexpr const char* kBookAddTime = "bookAddTime";
    static constexpr const char* kBookOpenTime = "bookOpenTime";
    static constexpr const char* kCurrency = "currency";
    static constexpr const char* kPrice = "price";
    static constexpr const char* kPriceEbook = "price_ebook";
    static constexpr const char* kHasBuy = "has_buy";
    static constexpr const char* kHasChapter = "has_chapter";
    static constexpr const char* kIsbn = "isbn";
    // The key's spelling differs from the constant's name, and the accessor follows the key.
    // Correcting the string alone would lose sight of values stored under it.
    static constexpr const char* kPublishCompany = "publich_company";
    static constexpr const char* kPublishDate = "publish_date";
    static constexpr const char* kTranslator = "translator";
    static constexpr const char* kIsLocal = "is_local";
    // This key and the two category and chapter ID keys below have no accessor in this class; code
    // that needs them has to go through the key.
    static constexpr const char* kIsFav = "is_fav";
    static constexpr const char* kCurrentChapterID = "currentChapterID";
    static constexpr const char* kBookCategoryID = "bookCategoryID";

    // bookType values; an online novel has none (read as 0).
    static constexpr int kTypePrintedBook = static_cast<int>(BookType::PrintedBook);
    // Converted to int because BookType is a scoped enum and doesn't compare with the stored
    // integers by itself; the value is 2.
    static constexpr int kTypeLocalText = static_cast<int>(BookType::LocalText);

    using store::Object::Object;

    // Empty for a record without this key, so a lookup by ID should not assume that every book has
    // one.
    std::optional<std::string> bookID() const { return stringValue(kBookID); }
    std::optional<std::string> url_id() const { return stringValue(kUrlID); }
    std::optional<std::string> bookName() const { return stringValue(kBookName); }
    std::optional<std::string> bookAuthor() const { return stringValue(kBookAuthor); }
    std::optional<std::string> bookCategoryName() const { return stringValue(kBookCategoryName); }
    std::optional<std::string> image_link() const { return stringValue(kImageLink); }
    std::optional<std::string> comment() const { return stringValue(kComment); }
    std::optional<std::string> tag() const { return stringValue(kTag); }
    std::optional<std::string> ptag() const { return stringValue(kPtag); }
    // An integer here, while BookModal keeps the word count in whatever form it arrived.
    std::optional<std::int64_t> word() const { return integerValue(kWord); }
    std::optional<std::int64_t> over() const { return integerValue(kOver); }
    // Flags come back as optional integers with three states: unset, zero and non-zero. Testing
    // the optional itself only asks whether a value is present: a stored 0 makes "if (book.vip())"
    // true, so compare the number, for example vip().value_or(0) != 0.
    std::optional<std::int64_t> vip() const { return integerValue(kVip); }
    std::optional<std::int64_t> autoBuy() const { return integerValue(kAutoBuy); }
    std::optional<std::int64_t> is_New() const { return integerValue(kIsNew); }
    // Unset for an online novel; value_or(0) turns that into BookType::OnlineNovel, and 2 marks a
    // local text file.
    std::optional<std::int64_t> bookType() const { return integerValue(kBookType); }
    std::optional<std::int64_t> sourceType() const { return integerValue(kSourceType); }
    std::optional<std::int64_t> readingLocation() const { return integerValue(kReadingLocation); }
    std::optional<foundation::Date> bookAddTime() const { return date(kBookAddTime); }
    std::optional<foundation::Date> bookOpenTime() const { return date(kBookOpenTime); }
    std::optional<std::string> currency() const { return stringValue(kCurrency); }
    // Prices are text, so they need parsing before any sum, and comparing them directly goes by
    // characters: "9" sorts after "10".
    std::optional<std::string> price() const { return stringValue(kPrice); }
    std::optional<std::string> price_ebook() const { return stringValue(kPriceEbook); }
    std::optional<std::int64_t> has_buy() const { return integerValue(kHasBuy); }
    std::optional<std::int64_t> has_chapter() const { return integerValue(kHasChapter); }
    std::optional<std::string> isbn() const { return stringValue(kIsbn); }
    std::optional<std::string> publich_company() const { return stringValue(kPublishCompany); }
    std::optional<std::string> publish_date() const { return stringValue(kPublishDate); }
    std::optional<std::string> translator() const { return stringValue(kTranslator); }
    std::optional<std::int64_t> is_local() const { return integerValue(kIsLocal); }

private:
    // Dates are stored as a number of seconds and wrapped on reading; both time accessors go
    // through here.
    std::optional<foundation::Date> date(const char* key) const
    {
        // Tests whether a value is present, not whether it is non-zero, so a stored 0 still gives
        // a Date and only an unset key gives an empty result.
        if (auto seconds = doubleValue(key))
            return foundation::Date { *seconds };
        return std::nullopt;
    }
};
