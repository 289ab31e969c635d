// DUVOLeftSideCellModel is one row of the side menu as the book service sends
// it and the store keeps it: eight texts. `type` "1" opens a native page by
// `link` (4 VIP free list, 5 phone binding, 7 reading records, 8 feedback);
// any other type opens `link` as a web page.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/store/Object.h"

#include <cstdint>
#include <string>

struct DUVOLeftSideCellModel {
    static constexpr const char* kFields[]
        = { "order_num", "title", "type", "link", "image", "desc", "param", "remind" };

    std::string order_num;
    std::string title;
    std::string type;
    std::string link;
    std::string image;
    std::string desc;
    std::string param;
    std::string remind;

    // A row object of a reply: texts as they are, numbers as their decimal
    // text, anything else (absent, null, objects) as "".
    static DUVOLeftSideCellModel fromValue(const foundation::Value& row);
    static DUVOLeftSideCellModel initWithMenuInfo(const store::Object& info);
    void copyInto(store::Object& info) const;

    std::string& field(std::size_t index);
    const std::string& field(std::size_t index) const;

    // The leading integer of a text, as a text's integer value is read ("12a" 12, "a" 0).
    static std::int64_t integerOf(const std::string& text);
    // A text's boolean value: after leading blanks, "Y", "y", "T", "t" or a digit 1-9 (after
    // signs and zeros) is true.
    static bool boolOf(const std::string& text);

    std::int64_t typeValue() const { return integerOf(type); }
    std::int64_t linkValue() const { return integerOf(link); }
    std::int64_t paramValue() const { return integerOf(param); }
    bool isReminding() const { return boolOf(remind); }

    friend bool operator==(const DUVOLeftSideCellModel&, const DUVOLeftSideCellModel&) = default;
};
