// RecentReadModel is a plain copy of one reading-history record, made from a
// stored record or from a history-service dictionary ("b" book id, "c"
// chapter id, "m" seconds since 1970, "title", "url_id"; ids may come as
// numbers or texts, "m" as a number or a numeric text).
#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace store {
class Object;
}

class RecentReadModel {
public:
    std::optional<std::string> bookID;
    std::optional<std::string> bookName;
    std::optional<std::string> chapterID;
    std::optional<std::string> url_id;
    double timestamp = 0;

    // Nothing for a null record.
    static std::optional<RecentReadModel> initWithManagedObject(const std::shared_ptr<store::Object>& record);
    // Nothing when the value is not a dictionary.
    static std::optional<RecentReadModel> fromServiceDictionary(const foundation::Value& dictionary);
    // "<book id>-<chapter id>-<whole seconds>", the wire form of one record.
    std::string historyItem() const;
};
