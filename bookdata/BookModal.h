#pragma once

// BookModal is an in-memory book as the shelf views and the cloud shelf show
// it, made from a server or shelf book dictionary. Values are kept as they
// arrived (a "word" sent as text stays text); only "id" and "url_id" become
// text. A missing or null key leaves its field empty. Never stored.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class BookModal {
public:
    BookModal() = default;
    static BookModal initModalWithParams(const foundation::Value& params);

    // Several lines for diagnostics; latest_chapter and isTushu are left out.
    std::string description() const;

    std::optional<foundation::Value> author;
    std::optional<foundation::Value> latest_chapter;
    std::optional<foundation::Value> autoBuy;
    std::optional<std::string> bookId;
    std::optional<foundation::Value> bookOpenTime;
    std::optional<foundation::Value> category;
    std::optional<foundation::Value> comment;
    std::optional<foundation::Value> image_link;
    std::optional<foundation::Value> is_new;
    std::optional<foundation::Value> over;
    std::optional<foundation::Value> tag;
    std::optional<foundation::Value> title;
    std::optional<std::string> url_id;
    std::optional<foundation::Value> vip;
    std::optional<foundation::Value> word;
    bool isSelected = false;
    bool isTushu = false;
};
