// ChapterInfo is one chapter of a book's catalogue with the reading position
// inside it. A chapter is identified by (bookID, chapterID); the store does not
// enforce that pair to be unique, so every lookup takes the first match.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/store/Object.h"

#include <cstdint>
#include <optional>
#include <string>

// A read-only view of a stored chapter record: each accessor fetches its value by key from the
// base object when called, and an unset one comes back empty.
class ChapterInfo : public store::Object {
public:
    static constexpr const char* kEntityName = "ChapterInfo";
    // The strings are the record's own keys; an altered one would no longer find values saved
    // under the old name.
    static constexpr const char* kBookID = "bookID";
    static constexpr const char* kChapterID = "chapterID";
    static constexpr const char* kChapterTitle = "chapterTitle";
    static constexpr const char* kIndexID = "index_id";
    static constexpr const char* kWords = "words";
    static constexpr const char* kIsVip = "is_vip";
    static constexpr const char* kPrice = "price";
    static constexpr const char* kBuy = "buy";
    static constexpr const char* kUpdateTime = "update_time";
    static constexpr const char* kReadTime = "read_time";
    static constexpr const char* kOffset = "offset";
    static constexpr const char* kPageNumber = "pageNumber";
    static constexpr const char* kIsDownload = "is_download";

    using store::Object::Object;

    std::optional<std::string> bookID() const { return stringValue(kBookID); }
    std::optional<std::string> chapterID() const { return stringValue(kChapterID); }
    std::optional<std::string> chapterTitle() const { return stringValue(kChapterTitle); }
    std::optional<std::int64_t> index_id() const { return integerValue(kIndexID); }
    std::optional<std::int64_t> words() const { return integerValue(kWords); }
    // As with the other flags here, the optional says only whether a value is stored: a chapter
    // saved with 0 still tests true, so compare the number.
    std::optional<std::int64_t> is_vip() const { return integerValue(kIsVip); }
    // Text, not a number; parse it before adding up chapter prices.
    std::optional<std::string> price() const { return stringValue(kPrice); }
    std::optional<std::int64_t> buy() const { return integerValue(kBuy); }
    // A plain integer, unlike read_time, which is wrapped in a Date; the two can't be compared
    // without converting one.
    std::optional<std::int64_t> update_time() const { return integerValue(kUpdateTime); }
    std::optional<foundation::Date> read_time() const
    {
        // Only an unset key gives an empty result; a stored 0 is still a Date of zero seconds.
        if (auto seconds = doubleValue(kReadTime))
            return foundation::Date { *seconds };
        return std::nullopt;
    }
    std::optional<std::int64_t> offset() const { return integerValue(kOffset); }
    std::optional<std::int64_t> pageNumber() const { return integerValue(kPageNumber); }
    std::optional<std::int64_t> is_download() const { return integerValue(kIsDownload); }

    // "<ChapterInfo: 0x..., bookID: .., chapterID: .., chapterTitle: ..>"
    std::string description() const;
};
