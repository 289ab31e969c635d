// RecentReadDataHelper keeps the reading history in the object store: one
// RecentReadList record per book, at most 201 (before each store the oldest
// goes once there are more than 200). Stores run on the store's writer queue,
// so the look-up and the insert of one book happen in one write and two
// stores of a book never leave two records. Fetches use the main context.
#pragma once

#include "readinghistory/RecentReadModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {
class Context;
class Object;
} // namespace store

class RecentReadDataHelper {
public:
    static constexpr int kRecordCap = 200;

    static void insertRecentReadRecordWithBookID(const std::string& bookID, const std::string& chapterID,
        const std::string& urlID, const std::string& bookName, bool upload, double timestamp,
        std::function<void()> done = nullptr);
    static std::shared_ptr<store::Object> fetchRecentReadListWithBookID(const std::string& bookID);
    // Newest first; nothing on a fetch error.
    static std::optional<std::vector<std::shared_ptr<store::Object>>> fetchAllRecentReadRecordList();
    static std::optional<std::vector<std::shared_ptr<store::Object>>> fetchAllFailedUploadReadRecordList();
    // Marks uploaded the records that still hold what was sent (same chapter
    // and time); a record rewritten meanwhile stays pending.
    static void markRecordsAsUpload(
        const std::vector<RecentReadModel>& sent, std::function<void()> done = nullptr);
    static void deleteRecordCompleteHandler(std::function<void(bool)> handler);
};
