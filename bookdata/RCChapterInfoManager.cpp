/*
 * Keeps the chapter records of books: catalogue items are stored, reading positions are stamped,
 * and chapters are looked up, counted or turned into dictionaries. Changes are handed to
 * records::write or records::writeDeletion with their arguments captured, while lookups without a
 * context parameter read the main context directly. The stored index gives the chapter order, and
 * the latest read time marks the chapter to resume. A catalogue that starts at index 0 replaces
 * the book's chapters and carries their positions over; one that starts elsewhere updates or adds
 * chapters and leaves the others alone.
 */
#include "bookdata/RCChapterInfoManager.h"

#include "bookdata/RecordAccess.h"

#include "platform/foundation/Queue.h"

#include <unordered_map>

using foundation::Value;

namespace {

using Id = RCChapterInfoManager::Id;
using Chapters = RCChapterInfoManager::Chapters;

using records::argument;
using records::mainContext;
using records::now;
using records::present;
using records::write;

store::FetchRequest chapterRequest(const char* format, std::vector<Value> arguments)
{
    return records::request(ChapterInfo::kEntityName, format, std::move(arguments));
}

// Without a direction the request is unsorted, which is enough for counting and deleting; true
// puts the lowest index first, false the highest.
store::FetchRequest ofBook(const Id& bookId, std::optional<bool> ascendingIndex = std::nullopt)
{
    auto fetch = chapterRequest("bookID = %@", { argument(bookId) });
    if (ascendingIndex)
        fetch.sortDescriptor = store::SortDescriptor { ChapterInfo::kIndexID, *ascendingIndex };
    return fetch;
}

Chapters fetchChapters(store::Context& context, const store::FetchRequest& fetch)
{
    return records::fetchAll<ChapterInfo>(context, fetch);
}

std::shared_ptr<ChapterInfo> firstChapter(store::Context& context, store::FetchRequest fetch)
{
    return records::first<ChapterInfo>(context, std::move(fetch));
}

// The positions stored in a book's chapters, by chapter id.
std::unordered_map<std::string, std::pair<Value, Value>> readingPositions(
    store::Context& context, const Id& bookId)
{
    // Chapters without a read time have no position to carry over, so they are left out. Only the
    // three columns needed are read, as dictionaries rather than records.
    auto fetch = chapterRequest("bookID = %@ and read_time != nil", { argument(bookId) });
    fetch.resultType = store::FetchRequest::ResultType::Dictionaries;
    fetch.propertiesToFetch = { ChapterInfo::kChapterID, ChapterInfo::kOffset, ChapterInfo::kReadTime };
    std::unordered_map<std::string, std::pair<Value, Value>> positions;
    if (auto rows = context.fetchDictionaries(fetch)) {
        for (auto& row : *rows) {
            if (row[ChapterInfo::kChapterID].is_string())
                positions.emplace(row[ChapterInfo::kChapterID].get<std::string>(),
                    std::make_pair(row[ChapterInfo::kOffset], row[ChapterInfo::kReadTime]));
        }
    }
    return positions;
}

// Catalogue keys on the left, record attributes on the right. The chapter id, book id and index
// are not in the table because the caller sets them itself.
void copyChapter(ChapterInfo& chapter, const Value& item)
{
    static const std::pair<const char*, const char*> keys[] = {
        { "words", ChapterInfo::kWords },
        { "is_vip", ChapterInfo::kIsVip },
        { "title", ChapterInfo::kChapterTitle },
        { "price", ChapterInfo::kPrice },
        { "buy", ChapterInfo::kBuy },
        { "update_time", ChapterInfo::kUpdateTime },
    };
    records::copyPresent(chapter, item, keys);
}

} // namespace

void RCChapterInfoManager::createChapterInfoWithCatalogs(
    Value catalogs, int beginIndex, const Id& bookId, std::function<void()> complete)
{
    // An empty or non-array catalogue leaves the stored chapters as they are, and complete is not
    // called.
    if (!catalogs.is_array() || catalogs.empty())
        return;
    // Shared, so that copying the closure copies a pointer and not the whole catalogue.
    auto list = std::make_shared<const Value>(std::move(catalogs));
    auto body = [list, beginIndex, bookId](store::Context& context) {
        const Value& catalogs = *list;
        std::unordered_map<std::string, std::pair<Value, Value>> positions;
        if (beginIndex == 0) {
            // The positions must be read before the deletion, which removes the records that hold
            // them. A chapter missing from the new catalogue loses its position.
            positions = readingPositions(context, bookId);
            deleteBookChaptersWithBookID(bookId, context);
        }
        // Chapters this merge inserted, which a fetch does not see before the save.
        std::unordered_map<std::string, std::shared_ptr<ChapterInfo>> inserted;
        for (std::size_t i = 0; i < catalogs.size(); ++i) {
            const Value& item = catalogs[i];
            if (!bookId || !item.is_object() || !present(item, "id"))
                continue;
            // The id is brought to the String attribute type so that the maps, the fetch and the
            // record all compare the same text. An item whose id does not become a string is
            // skipped.
            Value idText = store::coerce(store::AttributeType::String, item["id"]);
            if (!idText.is_string())
                continue;
            const std::string chapterId = idText.get<std::string>();
            std::shared_ptr<ChapterInfo> chapter;
            // After a replacement there is no earlier record to update, so only a merge looks for
            // one.
            if (beginIndex != 0) {
                // An id listed twice in one merge updates the record inserted for its first item.
                // With beginIndex 100 and the id at places 2 and 5, one record remains, with index
                // 105.
                if (auto found = inserted.find(chapterId); found != inserted.end())
                    chapter = found->second;
                else
                    chapter = getChapterInfoByChapterID(chapterId, bookId, context);
            }
            if (!chapter) {
                chapter = context.insert<ChapterInfo>(ChapterInfo::kEntityName);
                if (!chapter)
                    return; // no store to write to; the save says so
                if (beginIndex != 0)
                    inserted.emplace(chapterId, chapter);
                // Only a replacement fills this map. A record found by a merge does not come here
                // and keeps the position it already has.
                if (auto position = positions.find(chapterId); position != positions.end()) {
                    chapter->setValue(ChapterInfo::kOffset, position->second.first);
                    chapter->setValue(ChapterInfo::kReadTime, position->second.second);
                }
            }
            chapter->setValue(ChapterInfo::kChapterID, chapterId);
            chapter->setValue(ChapterInfo::kBookID, *bookId);
            // Skipped items still use up their place: with beginIndex 40, the item at place 2 gets
            // index 42 even if the one at place 1 was dropped. Both parts are widened first so
            // that the sum cannot overflow an int.
            chapter->setValue(
                ChapterInfo::kIndexID, static_cast<std::int64_t>(beginIndex) + static_cast<std::int64_t>(i));
            copyChapter(*chapter, item);
        }
    };
    // The save's result is ignored, so complete does not mean that the chapters were stored. It is
    // called right here, without a hop to the main queue.
    write(std::move(body), [complete = std::move(complete)](bool) {
        if (complete)
            complete();
    });
}

// Works inside the caller's context and queues no write of its own, so a catalogue replacement can
// delete and insert in the same write.
void RCChapterInfoManager::deleteBookChaptersWithBookID(const Id& bookId, store::Context& context)
{
    records::deleteAll(context, ofBook(bookId));
}

void RCChapterInfoManager::updateReadingTimeByBookId(
    const Id& bookId, const Id& chapterId, std::int64_t pageOffset, std::function<void()> completion)
{
    // Stamped when asked for: a write that runs late must not look newer than
    // one asked for after it.
    const double readTime = now();
    write(
        [bookId, chapterId, pageOffset, readTime](store::Context& context) {
            // Without a chapter id, or when the chapter is not stored, nothing changes; no record
            // is created for a position.
            if (!chapterId)
                return;
            if (auto chapter = getChapterInfoByChapterID(chapterId, bookId, context)) {
                chapter->setValue(ChapterInfo::kReadTime, readTime);
                chapter->setValue(ChapterInfo::kOffset, pageOffset);
            }
        },
        [completion = std::move(completion)](bool) {
            // The completion is passed on to the main queue whatever the save's result, so it
            // cannot tell whether a chapter was updated.
            foundation::Queue::main().async([completion] {
                if (completion)
                    completion();
            });
        });
}

// The PageNumber type keeps this overload apart from the one taking a plain page offset. It stamps
// the read time too, but leaves the stored offset unchanged.
void RCChapterInfoManager::updateReadingTimeByBookId(
    const Id& bookId, const Id& chapterId, PageNumber pageNumber)
{
    // Taken before the write is queued, for the same reason as in the overload above.
    const double readTime = now();
    write([bookId, chapterId, pageNumber, readTime](store::Context& context) {
        if (!chapterId)
            return;
        if (auto chapter = getChapterInfoByChapterID(chapterId, bookId, context)) {
            chapter->setValue(ChapterInfo::kReadTime, readTime);
            chapter->setValue(ChapterInfo::kPageNumber, pageNumber.value);
        }
    });
}

void RCChapterInfoManager::deleteChaptersWithBookIDs(const std::vector<std::string>& bookIds)
{
    // No ids means nothing to delete, so no write is queued.
    if (bookIds.empty())
        return;
    records::writeDeletion(chapterRequest(" bookID IN  %@", { Value(bookIds) }));
}

// A null format sets no condition, so the request covers the chapters of all books.
void RCChapterInfoManager::deleteAllChapters() { records::writeDeletion(chapterRequest(nullptr, {})); }

std::shared_ptr<ChapterInfo> RCChapterInfoManager::getChapterInfoByChapterID(
    const Id& chapterId, const Id& bookId)
{
    return getChapterInfoByChapterID(chapterId, bookId, mainContext());
}

// A chapter is matched by both ids, so the same chapter id in another book is not found. Writers
// pass their own context, so that the record they change belongs to the context being written.
std::shared_ptr<ChapterInfo> RCChapterInfoManager::getChapterInfoByChapterID(
    const Id& chapterId, const Id& bookId, store::Context& context)
{
    return firstChapter(
        context, chapterRequest("bookID = %@ AND chapterID = %@", { argument(bookId), argument(chapterId) }));
}

Chapters RCChapterInfoManager::getAllChapterInfosByBookID(const Id& bookId)
{
    return fetchChapters(mainContext(), ofBook(bookId, true));
}

Chapters RCChapterInfoManager::getChaptersByBookID(const Id& bookId)
{
    return getAllChapterInfosByBookID(bookId);
}

int RCChapterInfoManager::getAllChapterCountByBookID(const Id& bookId)
{
    auto count = mainContext().count(ofBook(bookId));
    // A failed count gives -1, which callers can tell from 0, a book without chapters.
    return count ? static_cast<int>(*count) : -1;
}

// Returns the last chapter: the sort is descending, so with indexes 0 to 99 it is the one at 99.
std::shared_ptr<ChapterInfo> RCChapterInfoManager::getChapterInfoByBookID(const Id& bookId)
{
    return firstChapter(mainContext(), ofBook(bookId, false));
}

std::shared_ptr<ChapterInfo> RCChapterInfoManager::getFirstChapterInfoByBookID(const Id& bookId)
{
    return firstChapter(mainContext(), ofBook(bookId, true));
}

// The chapter with the latest read time is the one to resume. A book with no read time stored
// falls back to its lowest index, so the result is null only if that lookup finds nothing either.
std::shared_ptr<ChapterInfo> RCChapterInfoManager::getReadingChapterInfoByBookID(const Id& bookId)
{
    auto fetch = chapterRequest("bookID = %@ and read_time != null", { argument(bookId) });
    fetch.sortDescriptor = store::SortDescriptor { ChapterInfo::kReadTime, false };
    if (auto chapter = firstChapter(mainContext(), fetch))
        return chapter;
    return getFirstChapterInfoByBookID(bookId);
}

bool RCChapterInfoManager::hasVipChapter(const Id& bookId)
{
    auto count = mainContext().count(chapterRequest("bookID = %@ and is_vip = 1", { argument(bookId) }));
    // A failed count is reported as no VIP chapter.
    return count && *count > 0;
}

// A null chapter gives an empty object, not a null value.
Value RCChapterInfoManager::parseChapterEntityToDictionary(const std::shared_ptr<ChapterInfo>& chapter)
{
    Value dictionary = Value::object();
    if (!chapter)
        return dictionary;
    // The names differ from the catalogue's in places: a title read from "title" goes out as
    // "chapter_title". The page offset and page number are not passed on.
    static const std::pair<const char*, const char*> keys[] = {
        { "id", ChapterInfo::kChapterID },
        { "bookId", ChapterInfo::kBookID },
        { "chapter_title", ChapterInfo::kChapterTitle },
        { "is_vip", ChapterInfo::kIsVip },
        { "update_time", ChapterInfo::kUpdateTime },
        { "words", ChapterInfo::kWords },
        { "price", ChapterInfo::kPrice },
        { "buy", ChapterInfo::kBuy },
        { "index_id", ChapterInfo::kIndexID },
        { "is_download", ChapterInfo::kIsDownload },
        { "read_time", ChapterInfo::kReadTime },
    };
    for (const auto& [key, attribute] : keys) {
        const Value& value = chapter->value(attribute);
        // Unset attributes are left out, so a reader must expect missing keys, such as "read_time"
        // for a chapter without one.
        if (!value.is_null())
            dictionary[key] = value;
    }
    return dictionary;
}
