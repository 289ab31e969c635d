/*
 * Keeps reading weights as store rows per book, chapter and tag, sums them per tag, and takes
 * uploaded amounts off again. Changes go as closures to records::write and the summing fetches to
 * records::read; getRecordByBookID alone queries the default manager's context directly.
 * Single-chapter events pass the id checks and reach createNewRecordWithBookID, which skips
 * duplicates, while batchBuyWithBookID raises one row per tag stored under an empty chapter ID.
 * For an upload, takeSnapshotWithFinishHandler must come first, since resetRecordsInSnapshot needs
 * its row ids and weights to tell summed weight from later growth.
 */
#include "bookdata/WeightRecordManager.h"

#include "bookdata/RCCoreDataManager.h"
#include "bookdata/RecordAccess.h"

#include "shell/Commons.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Queue.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

using foundation::Value;

namespace {

using Text = WeightRecordManager::Text;

// Keeps empty pieces: "12,,7" gives "12", "" and "7", and an empty text gives one empty piece, so
// the result never has zero elements.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return pieces;
        start = comma + 1;
    }
}

using records::write;

// The first row identical to (book, chapter, tag, weight) in `context`, fetched
// without its values.
store::ObjectPtr identicalRow(
    store::Context& context, const Text& bookId, const Text& chapterId, const Text& tag, std::int64_t weight)
{
    // A missing text is compared as null, which is a different lookup from one for "".
    auto text = [](const Text& value) { return value ? Value(*value) : Value(nullptr); };
    store::FetchRequest request(WeightActionRecord::kEntityName);
    request.predicate
        = store::Predicate::format("bookID = %@ and chapterID = %@ and ptag = %@ and weight = %@",
            { text(bookId), text(chapterId), text(tag), weight });
    // Callers need to know whether a row exists or get a handle to it, so one match without its
    // values is enough.
    request.includesPropertyValues = false;
    request.fetchLimit = 1;
    auto found = context.fetch(request);
    // A failed fetch and a fetch without a match both come back as null.
    if (!found || found->empty())
        return nullptr;
    return found->front();
}

store::ObjectPtr insertRow(store::Context& context, const std::string& bookId, const std::string& chapterId,
    const std::string& tag, std::int64_t weight)
{
    auto row = context.insertObject(WeightActionRecord::kEntityName);
    if (!row)
        return nullptr; // no store to write to
    row->setValue(WeightActionRecord::kBookID, bookId);
    row->setValue(WeightActionRecord::kPtag, tag);
    row->setValue(WeightActionRecord::kWeight, weight);
    // Stored as plain seconds because WeightActionRecord::addtime() rebuilds its Date from a
    // double.
    row->setValue(WeightActionRecord::kAddtime, foundation::Date::now().timeIntervalSince1970);
    row->setValue(WeightActionRecord::kChapterID, chapterId);
    return row;
}

std::optional<std::vector<store::ObjectPtr>> allRows(store::Context& context)
{
    return context.fetch(store::FetchRequest(WeightActionRecord::kEntityName));
}

} // namespace

bool WeightRecordManager::isBookIdAvailable(const Text& bookId) { return bookId && !bookId->empty(); }

// Refusing "" keeps events apart from batch rows, which are recognised by their empty chapterID.
bool WeightRecordManager::isChapterIdAvailable(const Text& chapterId)
{
    return chapterId && !chapterId->empty();
}

// The list is checked as one run of digits: "12,7" is tested as "127". Empty pieces therefore go
// unnoticed here, and "12,,7" passes as well.
bool WeightRecordManager::isPtagAvailable(const Text& ptag)
{
    if (!ptag || ptag->empty())
        return false;
    std::string rest = *ptag;
    rest.erase(std::remove(rest.begin(), rest.end(), ','), rest.end());
    return Commons::isAllNumber(rest, true);
}

void WeightRecordManager::readChapterWithBookID(
    const Text& bookId, const Text& chapterId, const Text& ptag, std::int64_t weight)
{
    if (isBookIdAvailable(bookId) && isChapterIdAvailable(chapterId) && isPtagAvailable(ptag))
        createNewRecordWithBookID(bookId, chapterId, ptag, weight);
}

// Shares the reading path, so a purchase and a read of the same chapter with the same tag and
// weight make one row, while different weights make two.
void WeightRecordManager::buyChapterWithBookID(
    const Text& bookId, const Text& chapterId, const Text& ptag, std::int64_t weight)
{
    readChapterWithBookID(bookId, chapterId, ptag, weight);
}

// Adds weight times chapterCount to the batch row of each tag. With weight 5, 3 chapters and no
// earlier rows, "12,7,12" adds 15 per piece: tag 7 ends at 15 and tag 12 at 30, because its second
// piece finds the row the first one inserted.
void WeightRecordManager::batchBuyWithBookID(
    const Text& bookId, std::uint32_t chapterCount, const Text& ptag, std::int64_t weight)
{
    if (!isBookIdAvailable(bookId) || chapterCount == 0 || !isPtagAvailable(ptag))
        return;
    // Sums are kept in 32 bits; multiplying unsigned wraps where a signed product would overflow.
    auto batchWeight = static_cast<std::uint32_t>(static_cast<std::uint64_t>(weight) * chapterCount);
    // The job runs on the writer queue, so it holds its own copies of the book ID and tag pieces
    // instead of references to the caller's arguments.
    write([bookId = *bookId, pieces = split(*ptag), batchWeight](store::Context& context) {
        // Rows inserted by this batch, which a fetch does not see before the save.
        std::unordered_map<std::string, store::ObjectPtr> inserted;
        for (const auto& piece : pieces) {
            store::ObjectPtr row;
            if (auto earlier = inserted.find(piece); earlier != inserted.end()) {
                row = earlier->second;
            } else {
                store::FetchRequest request(WeightActionRecord::kEntityName);
                request.predicate = store::Predicate::format(
                    "bookID = %@ and chapterID = %@ and ptag = %@", { bookId, "", piece });
                request.fetchLimit = 1;
                request.includesPropertyValues = false;
                auto found = context.fetch(request);
                if (found && !found->empty())
                    row = found->front();
            }
            if (row) {
                // The addition is done unsigned and then narrowed, so a sum past the 32-bit limit
                // wraps: 2147483647 plus 1 is stored as -2147483648.
                auto sum = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(row->integerValue(WeightActionRecord::kWeight).value_or(0))
                    + batchWeight);
                // Only the weight changes; addtime stays at the moment the row was first inserted.
                row->setValue(WeightActionRecord::kWeight, sum);
            } else {
                inserted[piece] = insertRow(context, bookId, "", piece, batchWeight);
            }
        }
    });
}

void WeightRecordManager::createNewRecordWithBookID(
    const Text& bookId, const Text& chapterId, const Text& ptag, std::int64_t weight)
{
    if (!ptag)
        return;
    // The lookup runs in the write itself, after every earlier write, so two
    // identical events in a row add one row.
    write([bookId, chapterId, pieces = split(*ptag), weight](store::Context& context) {
        // Catches a tag repeated within one list: for "12,12" the second piece is skipped here,
        // without relying on the fetch to see the unsaved row.
        std::set<std::string> inserted;
        for (const auto& piece : pieces) {
            if (piece.empty() || inserted.contains(piece)
                || identicalRow(context, bookId, chapterId, piece, weight))
                continue;
            // A tag counts as inserted only when a row was really made.
            if (insertRow(context, bookId.value_or(""), chapterId.value_or(""), piece, weight))
                inserted.insert(piece);
        }
    });
}

// Looks in the default manager's context, not in a write's private one, so a row still being
// written there is not found. The cast is unchecked and relies on the store creating this entity's
// rows as WeightActionRecord.
std::shared_ptr<WeightActionRecord> WeightRecordManager::getRecordByBookID(
    const Text& bookId, const Text& chapterId, const Text& tag, std::int64_t weight)
{
    return std::static_pointer_cast<WeightActionRecord>(identicalRow(
        *RCCoreDataManager::defaultManager().managedObjectContext(), bookId, chapterId, tag, weight));
}

void WeightRecordManager::getGroupedRecordWithFinishHandler(std::function<void(std::optional<Value>)> handler)
{
    records::read([handler = std::move(handler)](store::Context& context) {
        store::FetchRequest request(WeightActionRecord::kEntityName);
        request.sortDescriptor = store::SortDescriptor { WeightActionRecord::kPtag, true };
        request.propertiesToFetch = { WeightActionRecord::kPtag };
        // The store does the adding: rows of 5 and 10 under one tag come back as a single
        // dictionary with weight 15.
        request.expressions = { { WeightActionRecord::kWeight, "sum:", WeightActionRecord::kWeight } };
        request.propertiesToGroupBy = { WeightActionRecord::kPtag };
        request.resultType = store::FetchRequest::ResultType::Dictionaries;
        request.returnsDistinctResults = true;
        request.fetchBatchSize = 15;
        std::optional<Value> sums;
        if (auto rows = context.fetchDictionaries(request))
            sums = Value(*rows);
        // Calling an empty std::function would throw, so a missing handler ends the job here.
        if (!handler)
            return;
        foundation::Queue::main().async([handler, sums] { handler(sums); });
    });
}

// Deletes every row found when the job runs, including rows added after a snapshot;
// resetRecordsInSnapshot is the call that spares those.
void WeightRecordManager::resetRecord()
{
    write([](store::Context& context) {
        store::FetchRequest request(WeightActionRecord::kEntityName);
        request.includesPropertyValues = false;
        if (auto rows = context.fetch(request)) {
            for (auto& row : *rows)
                context.deleteObject(row);
        }
    });
}

void WeightRecordManager::takeSnapshotWithFinishHandler(std::function<void(Snapshot)> handler)
{
    records::read([handler = std::move(handler)](store::Context& context) {
        Snapshot snapshot;
        std::map<std::string, std::int64_t> sums; // ordered by tag text
        if (auto rows = allRows(context)) {
            for (const auto& row : *rows) {
                auto weight = row->integerValue(WeightActionRecord::kWeight).value_or(0);
                // Ids and weights are copied out instead of row pointers, so the snapshot can
                // leave this context and be matched against rows fetched in another one later.
                snapshot.rows.emplace_back(row->objectID(), weight);
                const Value& tag = row->value(WeightActionRecord::kPtag);
                if (tag.is_string())
                    sums[tag.get<std::string>()] += weight;
            }
        }
        // Text order puts tag "10" before "9".
        for (const auto& [tag, weight] : sums)
            snapshot.sums.push_back(
                { { WeightActionRecord::kPtag, tag }, { WeightActionRecord::kWeight, weight } });
        if (handler)
            foundation::Queue::main().async([handler, snapshot = std::move(snapshot)] { handler(snapshot); });
    });
}

void WeightRecordManager::resetRecordsInSnapshot(const Snapshot& snapshot)
{
    // A snapshot whose fetch failed has no rows either, so nothing is deleted on its account.
    if (snapshot.rows.empty())
        return;
    write([summed = std::unordered_map<std::int64_t, std::int64_t>(
               snapshot.rows.begin(), snapshot.rows.end())](store::Context& context) {
        auto rows = allRows(context);
        if (!rows)
            return;
        for (const auto& row : *rows) {
            // A row missing from the snapshot was not part of the upload and stays for the next
            // one.
            auto found = summed.find(row->objectID());
            if (found == summed.end())
                continue;
            // What the service accepted is taken off; a row never goes below
            // zero, whatever else changed it since.
            auto weight = row->integerValue(WeightActionRecord::kWeight).value_or(0);
            // A row summed at 30 and still at 30 is deleted; one that has grown to 50 is kept with
            // 20, which the next snapshot will pick up.
            if (weight <= found->second)
                context.deleteObject(row);
            else
                row->setValue(WeightActionRecord::kWeight, weight - found->second);
        }
    });
}
