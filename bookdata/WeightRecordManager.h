// WeightRecordManager keeps the WeightActionRecord rows of the reading-taste
// tally: it checks ids and tag lists, inserts event rows, accumulates batch
// rows, sums the weights per tag and deletes rows. Checks run on the caller's
// (main) thread; every write, with its duplicate lookup, runs on a private child
// context on the store's writer queue. Deleting after an upload removes only
// what that upload summed, and no row goes below zero.
#pragma once

#include "bookdata/WeightActionRecord.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WeightRecordManager {
public:
    using Text = std::optional<std::string>;

    static bool isBookIdAvailable(const Text& bookId);
    static bool isChapterIdAvailable(const Text& chapterId);
    // Non-empty, and nothing but digits once "," are removed and the ends trimmed.
    static bool isPtagAvailable(const Text& ptag);

    static void readChapterWithBookID(
        const Text& bookId, const Text& chapterId, const Text& ptag, std::int64_t weight);
    static void buyChapterWithBookID(
        const Text& bookId, const Text& chapterId, const Text& ptag, std::int64_t weight);
    static void batchBuyWithBookID(
        const Text& bookId, std::uint32_t chapterCount, const Text& ptag, std::int64_t weight);
    // One row per tag of `ptag` that has no identical row yet.
    static void createNewRecordWithBookID(
        const Text& bookId, const Text& chapterId, const Text& ptag, std::int64_t weight);
    static std::shared_ptr<WeightActionRecord> getRecordByBookID(
        const Text& bookId, const Text& chapterId, const Text& tag, std::int64_t weight);

    // [{"ptag", "weight"}] summed per tag in ascending text order of the tag, or
    // nothing when the fetch fails; the handler runs on the main queue.
    static void getGroupedRecordWithFinishHandler(
        std::function<void(std::optional<foundation::Value>)> handler);
    static void resetRecord();

    // The rows an upload is made of: each row's id and the weight it had.
    struct Snapshot {
        std::vector<std::pair<std::int64_t, std::int64_t>> rows;
        foundation::Value sums
            = foundation::Value::array(); // as getGroupedRecordWithFinishHandler gives them
    };
    // Takes the rows and their sums at one moment; the handler runs on the main queue.
    static void takeSnapshotWithFinishHandler(std::function<void(Snapshot)> handler);
    // Removes what the snapshot summed: a row still holding its summed weight
    // is deleted, a batch row that grew since keeps only the growth.
    static void resetRecordsInSnapshot(const Snapshot& snapshot);
};
