/*
 * Stores, looks up, marks and deletes reading history records. Changes are passed to
 * records::write and their completions are sent to the main queue, while look-ups read the main
 * context directly. The upload flag links the steps: a record stored with false is found by
 * fetchAllFailedUploadReadRecordList until markRecordsAsUpload or a later store sets it.
 */
#include "readinghistory/RecentReadDataHelper.h"

#include "bookdata/Model.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/Queue.h"
#include "platform/store/Object.h"

namespace {

store::FetchRequest byTimestamp(bool ascending)
{
    auto fetch = records::request(Model::kRecentReadList, nullptr, {});
    fetch.sortDescriptor = store::SortDescriptor { "timestamp", ascending };
    return fetch;
}

} // namespace

void RecentReadDataHelper::insertRecentReadRecordWithBookID(const std::string& bookID,
    const std::string& chapterID, const std::string& urlID, const std::string& bookName, bool upload,
    double timestamp, std::function<void()> done)
{
    // The arguments are captured by value because the write runs on another queue, possibly after
    // the caller's strings are gone.
    records::write(
        [=](store::Context& context) {
            auto count = context.count(byTimestamp(true));
            // When the count fails nothing is stored, but the completion below still runs.
            if (!count)
                return;
            // With 200 records nothing is deleted and a new book makes 201. With 201 the oldest
            // goes first, so a new book brings the total back to 201 and not to 202.
            if (*count > static_cast<std::size_t>(kRecordCap)) {
                auto oldest = byTimestamp(true);
                // Ascending order with a limit of one fetches just the oldest record.
                oldest.fetchLimit = 1;
                if (auto found = context.fetch(oldest); found && !found->empty())
                    context.deleteObject(found->front());
            }
            // A book read before keeps its one record and has its fields overwritten; only an
            // unknown book gets a new one.
            auto record = records::first<store::Object>(
                context, records::request(Model::kRecentReadList, "bookID = %@", { bookID }));
            if (!record)
                record = context.insertObject(Model::kRecentReadList);
            if (!record)
                return;
            record->setValue("bookID", bookID);
            record->setValue("chapterID", chapterID);
            record->setValue("timestamp", timestamp);
            // This also overwrites an earlier true, so a new reading place stored without an
            // upload makes the book pending again.
            record->setValue("upload", upload);
            record->setValue("urlID", urlID);
            record->setValue("bookName", bookName);
        },
        [done](bool) {
            if (done)
                foundation::Queue::main().async(done);
        });
}

std::shared_ptr<store::Object> RecentReadDataHelper::fetchRecentReadListWithBookID(const std::string& bookID)
{
    return records::first<store::Object>(
        records::mainContext(), records::request(Model::kRecentReadList, "bookID = %@", { bookID }));
}

std::optional<std::vector<std::shared_ptr<store::Object>>>
RecentReadDataHelper::fetchAllRecentReadRecordList()
{
    return records::mainContext().fetch(byTimestamp(false));
}

std::optional<std::vector<std::shared_ptr<store::Object>>>
RecentReadDataHelper::fetchAllFailedUploadReadRecordList()
{
    return records::mainContext().fetch(records::request(Model::kRecentReadList, "upload = 0", {}));
}

void RecentReadDataHelper::markRecordsAsUpload(
    const std::vector<RecentReadModel>& sent, std::function<void()> done)
{
    records::write(
        [sent](store::Context& context) {
            for (const auto& item : sent) {
                if (!item.bookID)
                    continue;
                auto record = records::first<store::Object>(
                    context, records::request(Model::kRecentReadList, "bookID = %@", { *item.bookID }));
                // A record sent as chapter 12 at 1000 and rewritten at 1060 during the upload
                // fails this test, so the newer place is still sent later. A record without a time
                // reads as -1, which matches no real reading time.
                if (!record || record->stringValue("chapterID") != item.chapterID
                    || record->doubleValue("timestamp").value_or(-1) != item.timestamp)
                    continue;
                record->setValue("upload", true);
            }
        },
        [done](bool) {
            if (done)
                foundation::Queue::main().async(done);
        });
}

void RecentReadDataHelper::deleteRecordCompleteHandler(std::function<void(bool)> handler)
{
    // The request has no condition, so it covers the whole history; the sort order plays no part.
    records::write([](store::Context& context) { records::deleteAll(context, byTimestamp(true)); },
        [handler](bool saved) {
            if (handler)
                foundation::Queue::main().async([handler, saved] { handler(saved); });
        });
}
