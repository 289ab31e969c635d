// RCBookInfoManager is the only writer of BookInfo records: it upserts books
// from the book service's dictionaries, keeps the flags, open times and local
// text books, deletes records and turns them into shelf dictionaries. Writers
// run on a private child context on the store's writer queue, in the order
// they are called, and return at once; readers fetch on the main
// context and are called on the main queue. Ids, names and other outside
// values reach the file only as bound parameters.
#pragma once

#include "bookdata/BookInfo.h"

#include "platform/foundation/Value.h"
#include "platform/store/Context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The shelf's books as one read found them, newest opened first: the values
// of the columns the shelf shows, row after row. A book's dictionary (the one
// RCBookInfoManager::parseEntityToDictionary makes) is made when asked for.
class ShelfBooks {
public:
    std::size_t size() const { return m_values.size() / kColumns; }
    bool empty() const { return m_values.empty(); }
    // The dictionary of the book at `index` (below size()).
    foundation::Value dictionary(std::size_t index) const;
    // Every book's dictionary, in order.
    foundation::Value dictionaries() const;

    static constexpr std::size_t kColumns = 20;

private:
    friend class RCBookInfoManager;
    std::vector<foundation::Value> m_values;
};

class RCBookInfoManager {
public:
    // Posted on the writer queue after a shelf change, whatever the save's
    // result; its object is nil, or
    // {"newbookid", "ptag"} after a single novel with a tag was added.
    static constexpr const char* kAddNewBookSuccessedNotification = "addNewBookSuccessed";
    static constexpr const char* kNewBookIdKey = "newbookid";
    static constexpr const char* kPtagKey = "ptag";

    using Books = std::vector<std::shared_ptr<BookInfo>>;
    using Id = std::optional<std::string>;

    // ---- Writers (asynchronous) ----
    static void createBooksWithParams(const foundation::Value& books);
    static void createBookInfoWithParams(const foundation::Value& params);
    static void createTushuInfoWithParams(const foundation::Value& params);
    static void updateBookInfoWithParams(const foundation::Value& books);
    static void updateBookVipWithBookID(const Id& bookId);
    // The completion runs on the writer's queue, only when a VIP record was found.
    static void updateBookAutoPurchaseStatusWithBookId(
        const Id& bookId, bool autoPurchase, std::function<void()> completion);
    static void updateBookOpenTimeWithBookID(const Id& bookId);
    static void updateBookReadRecordWithBookID(const Id& bookId);
    static void deleteBookByIDs(const std::vector<std::string>& bookIds);
    static void deleteAllBooks();
    static void removeCloudBooksFromLocalWithBookID(const Id& bookId);
    static void createWifiTranformTxtBookWithBookName(const Id& bookName);
    static void updateBookOpenTimeWithBookName(const Id& bookName);
    static void updateBookReadingLocation(std::uint64_t location, const Id& bookName);
    static void deleteBookByNames(const std::vector<std::string>& bookNames);

    // ---- Readers (main context) ----
    static std::shared_ptr<BookInfo> getBookInfoByBookID(const Id& bookId);
    static std::shared_ptr<BookInfo> getBookInfoByBookID(const Id& bookId, store::Context& context);
    static bool isExistBookInfoByBookID(const Id& bookId);
    // Newest opened first; nullopt (not an empty list) when there is no book.
    static std::optional<Books> getAllBooks();
    static std::optional<Books> getAllPurchaseBooks();
    static std::optional<Books> getCloudBooks();
    static int getAllBooksCount();
    static std::int64_t getBookAutoPurchaseStatusWithBookID(const Id& bookId);
    static bool hasChaptersWithBookID(const Id& bookId);
    static std::shared_ptr<BookInfo> getBookInfoByBookName(const Id& bookName);
    static int getBookReadingLocationWithBookName(const Id& bookName);

    // Shelf dictionaries in input order; records without a book id that are not
    // local text books are left out. Dates are seconds since 1970.
    static foundation::Value parseEntityToDictionary(const Books& books);
    // The books of getAllBooks that parseEntityToDictionary keeps, in that
    // order, read as rows of the shelf's columns rather than as records (and
    // from the records when the main context holds unsaved changes).
    static ShelfBooks getShelfBooks();
    // getShelfBooks' dictionaries: parseEntityToDictionary of getAllBooks, an
    // empty array when there is no book.
    static foundation::Value getAllShelfBooks();
};
