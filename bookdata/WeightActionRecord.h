// WeightActionRecord is one weight row of a reading-taste tag: an event row
// (one read or bought chapter) or a batch row (chapterID "", growing with
// every batch purchase of the book). Rows live until an upload that summed them
// is accepted.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/store/Object.h"

#include <cstdint>
#include <optional>
#include <string>

class WeightActionRecord : public store::Object {
public:
    static constexpr const char* kEntityName = "WeightActionRecord";
    static constexpr const char* kAddtime = "addtime";
    static constexpr const char* kBookID = "bookID";
    static constexpr const char* kBookName = "bookName";
    static constexpr const char* kCount = "count";
    static constexpr const char* kPtag = "ptag";
    static constexpr const char* kString1 = "string1";
    static constexpr const char* kString2 = "string2";
    static constexpr const char* kString3 = "string3";
    static constexpr const char* kWeight = "weight";
    static constexpr const char* kChapterID = "chapterID";

    using store::Object::Object;

    std::optional<std::string> bookID() const { return stringValue(kBookID); }
    std::optional<std::string> chapterID() const { return stringValue(kChapterID); }
    std::optional<std::string> ptag() const { return stringValue(kPtag); }
    std::optional<std::int64_t> weight() const { return integerValue(kWeight); }
    std::optional<foundation::Date> addtime() const
    {
        if (auto seconds = doubleValue(kAddtime))
            return foundation::Date { *seconds };
        return std::nullopt;
    }
};
