// Replaces a 5,000-chapter catalogue through RCChapterInfoManager and fetches
// it sorted, against the same work done with raw SQLite prepared statements in
// one transaction, and prints the time ratios (manager / raw).
#include "bench/support/Median.h"
#include "bookdata/RCChapterInfoManager.h"
#include "bookdata/RCCoreDataManager.h"

#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

using benchsupport::median;

using foundation::Value;

namespace {

// Both stores are given this many chapters, and main checks the fetched totals against it.
constexpr int kChapters = 5000;
// Counts timed rounds only; round 0 just fills the stores. With 9 samples the median is the fifth
// smallest, index 9 / 2 = 4.
constexpr int kRounds = 9;
// Lives for the whole run, so the statements below can bind its characters without copying them.
const std::string kBook = "90001";

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The round number goes into each title, so a replacement brings new text for the same ids: in
// round 3 the first chapter is "第1章 3" with id 100000. The first 21 chapters (i from 0 to 20) have
// is_vip 0, the rest 1.
Value catalogue(int round)
{
    Value list = Value::array();
    for (int i = 0; i < kChapters; ++i) {
        list.push_back(
            { { "id", 100000 + i }, { "title", "第" + std::to_string(i + 1) + "章 " + std::to_string(round) },
                { "words", 3000 + i }, { "is_vip", i > 20 ? 1 : 0 }, { "price", 0.15 }, { "buy", 0 },
                { "update_time", 1700000000 + i } });
    }
    return list;
}

// One fetched row with strings of its own, so it stays valid after the statement moves on.
struct RawChapter {
    std::string bookID, chapterID, chapterTitle, price;
    long long indexId = 0, words = 0, isVip = 0, buy = 0, updateTime = 0, offset = 0, pageNumber = 0,
              isDownload = 0;
    double readTime = 0;
};

// The baseline: one connection whose three statements are compiled once and then reused by every
// call, so the timed work holds no SQL parsing by prepare.
class RawStore {
public:
    explicit RawStore(const std::filesystem::path& file)
    {
        sqlite3_open(file.c_str(), &m_db);
        exec("PRAGMA journal_mode=WAL");
        // With the write-ahead log, NORMAL syncs at checkpoints rather than at each commit, which
        // keeps most disk waits out of the replace timing.
        exec("PRAGMA synchronous=NORMAL");
        // The table has to exist before the statements below are prepared, since SQLite resolves
        // table and column names at that point.
        exec("CREATE TABLE IF NOT EXISTS ChapterInfo (Z_PK INTEGER PRIMARY KEY, bookID TEXT, chapterID TEXT, "
             "chapterTitle TEXT, index_id INTEGER, words INTEGER, is_vip INTEGER, price TEXT, buy INTEGER, "
             "update_time INTEGER, read_time REAL, offset INTEGER, pageNumber INTEGER, is_download INTEGER)");
        // Finds a book's rows for both the delete and the select. It does not hold index_id, so
        // sorting the rows remains part of each fetch.
        exec("CREATE INDEX IF NOT EXISTS ChapterInfo_bookID ON ChapterInfo (bookID)");
        sqlite3_prepare_v2(m_db, "DELETE FROM ChapterInfo WHERE bookID = ?", -1, &m_delete, nullptr);
        sqlite3_prepare_v2(m_db,
            "INSERT INTO ChapterInfo (bookID, chapterID, chapterTitle, index_id, words, is_vip, price, buy, "
            "update_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &m_insert, nullptr);
        sqlite3_prepare_v2(m_db,
            "SELECT bookID, chapterID, chapterTitle, index_id, words, is_vip, price, buy, update_time, "
            "read_time, "
            "offset, pageNumber, is_download FROM ChapterInfo WHERE bookID = ? ORDER BY index_id ASC",
            -1, &m_select, nullptr);
    }
    ~RawStore()
    {
        // Statements go before the connection: sqlite3_close refuses to close while any is still
        // unfinalized.
        sqlite3_finalize(m_delete);
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }

    // Deletes the book's rows and inserts the list in one transaction, so 5,000 inserts cost one
    // commit and the old catalogue gives way to the new one in a single step.
    void replace(const Value& list)
    {
        exec("BEGIN IMMEDIATE");
        sqlite3_bind_text(m_delete, 1, kBook.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(m_delete);
        // A statement must be reset before it can be bound and run again; the insert below needs
        // the same after each row.
        sqlite3_reset(m_delete);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Value& item = list[i];
            // The id and price texts are bound without a copy, so these locals must outlive the
            // sqlite3_step call below.
            std::string id = std::to_string(item["id"].get<long long>());
            const std::string& title = item["title"].get_ref<const std::string&>();
            std::string price = item["price"].dump();
            sqlite3_bind_text(m_insert, 1, kBook.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 2, id.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 3, title.c_str(), -1, SQLITE_STATIC);
            // The position in the list, from 0 to 4999, becomes index_id; sorting by it gives the
            // list's order back.
            sqlite3_bind_int64(m_insert, 4, static_cast<long long>(i));
            sqlite3_bind_int64(m_insert, 5, item["words"].get<long long>());
            sqlite3_bind_int64(m_insert, 6, item["is_vip"].get<long long>());
            sqlite3_bind_text(m_insert, 7, price.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_insert, 8, item["buy"].get<long long>());
            sqlite3_bind_int64(m_insert, 9, item["update_time"].get<long long>());
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        exec("COMMIT");
    }

    std::vector<RawChapter> fetchSorted()
    {
        std::vector<RawChapter> chapters;
        sqlite3_bind_text(m_select, 1, kBook.c_str(), -1, SQLITE_STATIC);
        // A NULL column comes back as a null pointer, which std::string must not be built from, so
        // it becomes an empty string. The copy is needed because SQLite's pointer does not survive
        // the next step.
        auto text = [&](int column) {
            auto* value = reinterpret_cast<const char*>(sqlite3_column_text(m_select, column));
            return value ? std::string(value) : std::string();
        };
        while (sqlite3_step(m_select) == SQLITE_ROW) {
            RawChapter chapter;
            chapter.bookID = text(0);
            chapter.chapterID = text(1);
            chapter.chapterTitle = text(2);
            chapter.indexId = sqlite3_column_int64(m_select, 3);
            chapter.words = sqlite3_column_int64(m_select, 4);
            chapter.isVip = sqlite3_column_int64(m_select, 5);
            chapter.price = text(6);
            chapter.buy = sqlite3_column_int64(m_select, 7);
            chapter.updateTime = sqlite3_column_int64(m_select, 8);
            // replace never fills this column or the three after it, so they are NULL and read as
            // 0.
            chapter.readTime = sqlite3_column_double(m_select, 9);
            chapter.offset = sqlite3_column_int64(m_select, 10);
            chapter.pageNumber = sqlite3_column_int64(m_select, 11);
            chapter.isDownload = sqlite3_column_int64(m_select, 12);
            chapters.push_back(std::move(chapter));
        }
        sqlite3_reset(m_select);
        return chapters;
    }

private:
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_select = nullptr;
};

// Makes the asynchronous call blocking, so a timing covers the whole replacement. The callback
// refers to the local promise, and waiting keeps that alive. The wait comes before the drain, so
// the callback must not depend on this thread's run loop.
void replaceThroughManager(Value list)
{
    std::promise<void> done;
    RCChapterInfoManager::createChapterInfoWithCatalogs(std::move(list), 0, kBook, [&] { done.set_value(); });
    done.get_future().wait();
    foundation::RunLoop::drain();
}

} // namespace

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
    // directory name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path home = pattern;
    foundation::AppHome::setRoot(home);
    RawStore raw(home / "Raw.sqlite");

    // Each side gets its own lists; the manager takes its lists over.
    std::vector<Value> lists, managerLists;
    // Ten lists, 0 to 9, all built before any clock starts.
    for (int round = 0; round <= kRounds; ++round) {
        lists.push_back(catalogue(round));
        managerLists.push_back(lists.back());
    }
    // Both start from a stored catalogue, as a replacement does.
    replaceThroughManager(std::move(managerLists[0]));
    raw.replace(lists[0]);

    std::vector<double> managerReplace, rawReplace, managerFetch, rawFetch;
    std::size_t checksum = 0;
    for (int round = 1; round <= kRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        replaceThroughManager(std::move(managerLists[static_cast<std::size_t>(round)]));
        managerReplace.push_back(seconds(start));

        start = std::chrono::steady_clock::now();
        raw.replace(lists[static_cast<std::size_t>(round)]);
        rawReplace.push_back(seconds(start));

        start = std::chrono::steady_clock::now();
        auto chapters = RCChapterInfoManager::getAllChapterInfosByBookID(kBook);
        // Taken while the chapters are still alive, so freeing them is not timed; the raw fetch is
        // measured the same way.
        managerFetch.push_back(seconds(start));
        checksum += chapters.size();

        start = std::chrono::steady_clock::now();
        auto rawChapters = raw.fetchSorted();
        rawFetch.push_back(seconds(start));
        checksum += rawChapters.size();
    }
    // Two fetches of 5,000 chapters in each of 9 rounds make 90,000; one missing row gives 89,999
    // and ends the run before any ratio is printed.
    if (checksum != static_cast<std::size_t>(2 * kChapters * kRounds)) {
        std::fprintf(stderr, "unexpected chapter count %zu\n", checksum);
        return 1;
    }

    // A ratio of the two medians, not a median of per-round ratios: 6 ms against 4 ms gives 1.5,
    // and above 1 the manager is slower.
    const double replaceRatio = median(managerReplace) / median(rawReplace);
    const double fetchRatio = median(managerFetch) / median(rawFetch);
    std::printf("catalogue of %d chapters, median of %d rounds\n", kChapters, kRounds);
    std::printf("replace: manager %.2f ms, raw SQLite %.2f ms, ratio %.2f (goal <= 2)\n",
        median(managerReplace) * 1e3, median(rawReplace) * 1e3, replaceRatio);
    std::printf("fetch sorted: manager %.2f ms, raw SQLite %.2f ms, ratio %.2f (goal <= 2)\n",
        median(managerFetch) * 1e3, median(rawFetch) * 1e3, fetchRatio);
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a failed clean-up leaves
    // the exit status at 0.
    std::filesystem::remove_all(home, ignored);
    return 0;
}
