// RCChapterInfoManager keeps the ChapterInfo records of every book: it writes
// a catalogue from the book service's chapter lists (replacing or merging),
// stores the reading position, answers which chapter a book opens at, and
// looks chapters up. Writers run on a private child context on the store's
// writer queue, in the order they are called, and return at once; their
// completions come whatever the save's result. Readers fetch on the main context. Replacing a catalogue keeps
// the reading position of every chapter that is still in the new list.
#pragma once

#include "bookdata/ChapterInfo.h"

#include "platform/foundation/Value.h"
#include "platform/store/Context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RCChapterInfoManager {
public:
    using Id = std::optional<std::string>;
    using Chapters = std::vector<std::shared_ptr<ChapterInfo>>;
    // Marks the page-number form of the reading-position writer.
    struct PageNumber {
        std::int64_t value = 0;
    };

    // Begin index 0 replaces the book's catalogue, any other merges into it.
    // An empty list writes nothing and never calls `complete`, which otherwise
    // runs on the writer's queue after the save.
    // The list is taken over (copied unless the caller moves it in).
    static void createChapterInfoWithCatalogs(foundation::Value catalogs, int beginIndex, const Id& bookId,
        std::function<void()> complete = nullptr);
    // Deletes the book's chapters in `context`, without saving.
    static void deleteBookChaptersWithBookID(const Id& bookId, store::Context& context);
    // read_time = now and offset on the chapter; the completion runs on the main
    // queue in every case.
    static void updateReadingTimeByBookId(const Id& bookId, const Id& chapterId, std::int64_t pageOffset,
        std::function<void()> completion = nullptr);
    static void updateReadingTimeByBookId(const Id& bookId, const Id& chapterId, PageNumber pageNumber);
    static void deleteChaptersWithBookIDs(const std::vector<std::string>& bookIds);
    static void deleteAllChapters();

    static std::shared_ptr<ChapterInfo> getChapterInfoByChapterID(const Id& chapterId, const Id& bookId);
    static std::shared_ptr<ChapterInfo> getChapterInfoByChapterID(
        const Id& chapterId, const Id& bookId, store::Context& context);
    // In catalogue order; empty when the book has none.
    static Chapters getAllChapterInfosByBookID(const Id& bookId);
    static Chapters getChaptersByBookID(const Id& bookId);
    // -1 when the count fails.
    static int getAllChapterCountByBookID(const Id& bookId);
    static std::shared_ptr<ChapterInfo> getChapterInfoByBookID(const Id& bookId);
    static std::shared_ptr<ChapterInfo> getFirstChapterInfoByBookID(const Id& bookId);
    // The chapter read most recently, else the first one.
    static std::shared_ptr<ChapterInfo> getReadingChapterInfoByBookID(const Id& bookId);
    static bool hasVipChapter(const Id& bookId);

    // Keys "id", "bookId", "chapter_title", "is_vip", "update_time", "words",
    // "price", "buy", "index_id", "is_download", "read_time", each when set.
    static foundation::Value parseChapterEntityToDictionary(const std::shared_ptr<ChapterInfo>& chapter);
};
