/*
 * Creates, updates, deletes and reads the book records behind the shelf. Changes are handed to
 * records::write or records::writeDeletion and look their record up in the context given to the
 * write, while the plain reads use the main context. Books of the service are found by bookID;
 * local text books have none and are found by name together with bookType 2. Writes that can add
 * books, and the bulk update, end with a notification. For display, getShelfBooks() collects bare
 * attribute values in one flat list, from which ShelfBooks builds dictionaries on demand.
 */
#include "bookdata/RCBookInfoManager.h"

#include "bookdata/RecordAccess.h"

#include "platform/foundation/NotificationCenter.h"

#include <string_view>
#include <unordered_map>

using foundation::Value;

namespace {

using Id = RCBookInfoManager::Id;
using Books = RCBookInfoManager::Books;

using records::argument;
using records::mainContext;
using records::now;
using records::present;
using records::write;

// A number becomes its decimal text, a text stays as it is.
Id idText(const Value& dictionary, const char* key)
{
    // An absent key and a value that can't be turned into text both end as nullopt, so callers
    // handle the two alike.
    if (!present(dictionary, key))
        return std::nullopt;
    Value text = store::coerce(store::AttributeType::String, dictionary[key]);
    if (text.is_string())
        return text.get<std::string>();
    return std::nullopt;
}

// Ties the request to the BookInfo entity. A null format with no arguments selects every book.
store::FetchRequest request(const char* format, std::vector<Value> arguments)
{
    return records::request(BookInfo::kEntityName, format, std::move(arguments));
}

std::optional<Books> fetchBooks(store::Context& context, const store::FetchRequest& fetch)
{
    auto books = records::fetchAll<BookInfo>(context, fetch);
    // Callers get nullopt in place of an empty list, so a returned list has at least one book.
    if (books.empty())
        return std::nullopt;
    return books;
}

std::shared_ptr<BookInfo> first(store::Context& context, store::FetchRequest fetch)
{
    return records::first<BookInfo>(context, std::move(fetch));
}

// The object stays null except after createBookInfoWithParams, which can name the book concerned.
// Observers have to cope with a null object.
void post(Value object = nullptr)
{
    foundation::Notification notification;
    notification.name = RCBookInfoManager::kAddNewBookSuccessedNotification;
    notification.object = std::move(object);
    foundation::NotificationCenter::defaultCenter().post(notification);
}

// The shelf's dictionary keys in their order, the attribute each one reads,
// and whether a null becomes 0 (else the key is left out). "title" repeats
// the name; the book id is the first attribute.
struct ShelfKey {
    const char* key;
    const char* attribute;
    bool zeroWhenNull;
};
// The order here is also the column order of ShelfBooks: getShelfBooks() stores the values in it
// and dictionary() reads them back by the same index.
constexpr ShelfKey kShelfKeys[] = {
    { "bookId", BookInfo::kBookID, false },
    { "bookName", BookInfo::kBookName, false },
    { "url_id", BookInfo::kUrlID, false },
    { "title", BookInfo::kBookName, false },
    { "bookAddTime", BookInfo::kBookAddTime, false },
    { "bookOpenTime", BookInfo::kBookOpenTime, false },
    { "image_link", BookInfo::kImageLink, false },
    { "author", BookInfo::kBookAuthor, false },
    { "word", BookInfo::kWord, false },
    { "over", BookInfo::kOver, false },
    { "tag", BookInfo::kTag, false },
    { "vip", BookInfo::kVip, false },
    { "category", BookInfo::kBookCategoryName, false },
    { "comment", BookInfo::kComment, false },
    { "autoBuy", BookInfo::kAutoBuy, true },
    { "is_new", BookInfo::kIsNew, true },
    { "sourceType", BookInfo::kSourceType, true },
    { "bookType", BookInfo::kBookType, true },
    { "readingLocation", BookInfo::kReadingLocation, true },
    { "ptag", BookInfo::kPtag, false },
};

// ShelfBooks moves from row to row in steps of kColumns. With a count that differs from the table,
// every row after the first would be read from the wrong place.
static_assert(std::size(kShelfKeys) == ShelfBooks::kColumns);

// Returns the first match, so the name, listed for both "bookName" and "title", gives 1. An
// attribute that isn't in the table would run past its end, which stops the compilation because
// the results below are constexpr.
constexpr std::size_t shelfColumn(std::string_view attribute)
{
    std::size_t i = 0;
    while (kShelfKeys[i].attribute != attribute)
        ++i;
    return i;
}
// Evaluates to 0, and the type column below it to 17; both follow the table when its lines are
// moved.
constexpr std::size_t kBookIdColumn = shelfColumn(BookInfo::kBookID);
constexpr std::size_t kBookTypeColumn = shelfColumn(BookInfo::kBookType);

// Books without an id are on the shelf only as local text books. The values
// are a row's, as read from the file: a text or null, an integer or null.
bool onShelf(const Value& bookId, const Value& bookType)
{
    // An id is enough whatever the type is. Without one, a null type keeps the book off the shelf,
    // as does a type up to kTypePrintedBook.
    if (bookId.is_string())
        return true;
    return bookType.is_number_integer() && bookType.get<std::int64_t>() > BookInfo::kTypePrintedBook;
}

// One shelf dictionary from the values of kShelfKeys' attributes, in order:
// `value(i)` is the value of kShelfKeys[i], copied when it is const, else moved.
template <class ValueAt> Value shelfDictionary(ValueAt&& value)
{
    Value dictionary = Value::object();
    // Appends to the underlying member list directly, without a search for an equal key. This
    // relies on the keys in kShelfKeys being distinct.
    auto& members = dictionary.get_ref<Value::object_t&>();
    members.reserve(std::size(kShelfKeys));
    for (std::size_t i = 0; i < std::size(kShelfKeys); ++i) {
        auto&& v = value(i);
        // A null autoBuy becomes 0 because its line says so, while a null word leaves the
        // dictionary without a "word" key.
        if (!v.is_null())
            members.emplace_back(kShelfKeys[i].key, std::forward<decltype(v)>(v));
        else if (kShelfKeys[i].zeroWhenNull)
            members.emplace_back(kShelfKeys[i].key, Value(0));
    }
    return dictionary;
}

// Gives a new record the values every creation path shares. The id may be nullopt, as it is for a
// local text book, and the attribute is then left unset.
std::shared_ptr<BookInfo> insertBook(store::Context& context, const Id& bookId)
{
    auto book = context.insert<BookInfo>(BookInfo::kEntityName);
    if (!book)
        return nullptr; // no store to write to
    // One clock reading serves both attributes, so a new book's open time equals its add time
    // exactly.
    double time = now();
    book->setValue(BookInfo::kBookAddTime, time);
    book->setValue(BookInfo::kBookOpenTime, time);
    book->setValue(BookInfo::kAutoBuy, 0);
    if (bookId)
        book->setValue(BookInfo::kBookID, *bookId);
    return book;
}

// Merges a dictionary into a new or an existing record, for all the create and update paths that
// take one. The ids are only written when there is a text for them, so a dictionary without "id"
// can't blank a stored one.
void copyCommonKeys(BookInfo& book, const Value& dictionary, bool withPtag)
{
    // Both ids go through idText because lookups compare texts: an id sent as 12 is stored as "12"
    // and found again under it.
    if (auto text = idText(dictionary, "id"))
        book.setValue(BookInfo::kBookID, *text);
    if (auto text = idText(dictionary, "url_id"))
        book.setValue(BookInfo::kUrlID, *text);
    static const std::pair<const char*, const char*> keys[] = {
        { "word", BookInfo::kWord },
        { "over", BookInfo::kOver },
        { "title", BookInfo::kBookName },
        { "author", BookInfo::kBookAuthor },
        { "vip", BookInfo::kVip },
        { "category", BookInfo::kBookCategoryName },
        { "image_link", BookInfo::kImageLink },
        { "comment", BookInfo::kComment },
        { "tag", BookInfo::kTag },
        { "autoBuy", BookInfo::kAutoBuy },
        { "is_new", BookInfo::kIsNew },
    };
    records::copyPresent(book, dictionary, keys);
    // The caller decides about the tag: createTushuInfoWithParams passes false, so a ptag in its
    // params leaves the stored one alone.
    if (withPtag && present(dictionary, "ptag"))
        book.setValue(BookInfo::kPtag, dictionary["ptag"]);
}

void copyPrintedBookKeys(BookInfo& book, const Value& dictionary)
{
    // These three may arrive as numbers and are stored as text. A missing one keeps the value that
    // the record already has.
    static const std::pair<const char*, const char*> texts[] = { { "currency", BookInfo::kCurrency },
        { "price", BookInfo::kPrice }, { "price_ebook", BookInfo::kPriceEbook } };
    for (const auto& [key, attribute] : texts) {
        if (auto text = idText(dictionary, key))
            book.setValue(attribute, *text);
    }
    // Unlike the prices above, these are overwritten each time: a dictionary without "isbn" sets a
    // stored isbn to null.
    static const std::pair<const char*, const char*> always[] = {
        { "has_buy", BookInfo::kHasBuy },
        { "has_chapter", BookInfo::kHasChapter },
        { "isbn", BookInfo::kIsbn },
        { "publish_company", BookInfo::kPublishCompany },
        { "publish_date", BookInfo::kPublishDate },
        { "translator", BookInfo::kTranslator },
    };
    for (const auto& [key, attribute] : always)
        book.setValue(attribute, present(dictionary, key) ? dictionary[key] : Value(nullptr));
}

// Finds the book by id in the writer's context, or among the books this write
// inserted, which a fetch does not see before the save.
std::shared_ptr<BookInfo> findForUpsert(store::Context& context, const Id& bookId,
    const std::unordered_map<std::string, std::shared_ptr<BookInfo>>& inserted)
{
    // Without an id there is nothing to match on, so each such entry of a list becomes a record of
    // its own.
    if (!bookId)
        return nullptr;
    if (auto found = inserted.find(*bookId); found != inserted.end())
        return found->second;
    return RCBookInfoManager::getBookInfoByBookID(bookId, context);
}

// The record's own `name = %@ and bookType = 2` lookup of local text books.
store::FetchRequest localTextBook(const Id& bookName)
{
    // The type is written out as 2 here, while createWifiTranformTxtBookWithBookName stores
    // kTypeLocalText; the two have to agree, or an imported book would not be found again.
    return request("bookName = %@ and bookType = 2", { argument(bookName) });
}

} // namespace

// Inserts or updates one record per dictionary, all within a single write. The completion posts
// without looking at its bool.
void RCBookInfoManager::createBooksWithParams(const Value& books)
{
    write(
        [books](store::Context& context) {
            // Maps an id to the record inserted for it in this write. For a list with the ids 5
            // and "5", the first entry inserts a record and the second finds it here, so one book
            // results, with the second entry's values on top.
            std::unordered_map<std::string, std::shared_ptr<BookInfo>> inserted;
            if (!books.is_array())
                return;
            for (const auto& dictionary : books) {
                Id bookId = idText(dictionary, "id");
                auto book = findForUpsert(context, bookId, inserted);
                if (book) {
                    // bookId has a value here, since findForUpsert returns null without one.
                    book->setValue(BookInfo::kBookID, *bookId);
                } else {
                    book = insertBook(context, bookId);
                    // Without a record there is nothing to fill; the loop goes on to the next
                    // entry.
                    if (!book)
                        continue;
                    if (bookId)
                        inserted[*bookId] = book;
                }
                copyCommonKeys(*book, dictionary, true);
            }
        },
        [](bool) { post(); });
}

void RCBookInfoManager::createBookInfoWithParams(const Value& params)
{
    Id bookId = idText(params, "id");
    // Unlike createBooksWithParams, a book without an id is not created, and no notification
    // follows.
    if (!bookId)
        return;
    // The record's tag as it stands after the write; read again after the
    // save, on the same queue.
    auto ptag = std::make_shared<Id>();
    write(
        [params, bookId, ptag](store::Context& context) {
            auto book = getBookInfoByBookID(bookId, context);
            // Looks the book up in the writer's context and inserts it only when that finds
            // nothing, so a repeated call updates the same record.
            if (book)
                book->setValue(BookInfo::kBookID, *bookId);
            else if (!(book = insertBook(context, bookId)))
                return;
            copyCommonKeys(*book, params, true);
            *ptag = book->ptag();
        },
        [bookId, ptag](bool) {
            // The object carries id and tag together, and only when the record has a tag. An
            // untagged book, or an insertion that gave no record, posts null, so the id is missing
            // then as well.
            post(*ptag ? Value { { kNewBookIdKey, *bookId }, { kPtagKey, **ptag } } : Value(nullptr));
        });
}

void RCBookInfoManager::createTushuInfoWithParams(const Value& params)
{
    if (!params.is_object())
        return;
    write(
        [params](store::Context& context) {
            Id bookId = idText(params, "id");
            // A missing id skips the lookup and leads straight to a new record without one.
            auto book = bookId ? getBookInfoByBookID(bookId, context) : nullptr;
            if (book) {
                book->setValue(BookInfo::kBookID, *bookId);
            } else {
                book = insertBook(context, bookId);
                if (!book)
                    return;
                // Only a new record is marked as a printed book; one found by its id keeps the
                // type it has.
                book->setValue(BookInfo::kBookType, BookInfo::kTypePrintedBook);
            }
            // Runs for new and existing records alike, before the keys that only printed books
            // have.
            copyCommonKeys(*book, params, false);
            copyPrintedBookKeys(*book, params);
        },
        [](bool) { post(); });
}

// Never inserts: entries without an id, or with an id that has no record, are skipped. The
// notification is posted even when nothing matched.
void RCBookInfoManager::updateBookInfoWithParams(const Value& books)
{
    write(
        [books](store::Context& context) {
            if (!books.is_array())
                return;
            for (const auto& dictionary : books) {
                Id bookId = idText(dictionary, "id");
                if (!bookId)
                    continue;
                if (auto book = getBookInfoByBookID(bookId, context)) {
                    book->setValue(BookInfo::kBookID, *bookId);
                    copyCommonKeys(*book, dictionary, true);
                }
            }
        },
        [](bool) { post(); });
}

void RCBookInfoManager::updateBookVipWithBookID(const Id& bookId)
{
    // The id is captured by value because the write may run after this call has returned. The
    // record is fetched inside, from the writer's own context, so that the change belongs to what
    // this write saves.
    write([bookId](store::Context& context) {
        if (auto book = getBookInfoByBookID(bookId, context))
            book->setValue(BookInfo::kVip, 1);
    });
}

void RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(
    const Id& bookId, bool autoPurchase, std::function<void()> completion)
{
    // Shared by the two lambdas: the write sets it and the completion reads it.
    auto found = std::make_shared<bool>(false);
    write(
        [bookId, autoPurchase, found](store::Context& context) {
            // Only a vip book can have automatic purchase switched. For any other id nothing is
            // written and completion is not called, so a caller must not wait for it.
            auto book = first(context, request("bookID = %@ and vip = 1", { argument(bookId) }));
            if (!book)
                return;
            book->setValue(BookInfo::kAutoBuy, autoPurchase ? 1 : 0);
            *found = true;
        },
        [found, completion = std::move(completion)](bool) {
            if (*found && completion)
                completion();
        });
}

void RCBookInfoManager::updateBookOpenTimeWithBookID(const Id& bookId)
{
    // Stamped when asked for, as the reading times are.
    const double openTime = now();
    write([bookId, openTime](store::Context& context) {
        if (auto book = getBookInfoByBookID(bookId, context))
            book->setValue(BookInfo::kBookOpenTime, openTime);
    });
}

void RCBookInfoManager::updateBookReadRecordWithBookID(const Id& bookId)
{
    write([bookId](store::Context& context) {
        // Marks the book as no longer new; an id without a record changes nothing.
        if (auto book = getBookInfoByBookID(bookId, context))
            book->setValue(BookInfo::kIsNew, 0);
    });
}

void RCBookInfoManager::deleteBookByIDs(const std::vector<std::string>& bookIds)
{
    // An empty list matches no book, so no deletion is queued.
    if (bookIds.empty())
        return;
    records::writeDeletion(request("bookID IN %@", { Value(bookIds) }));
}

// The null format selects all records, local text books included.
void RCBookInfoManager::deleteAllBooks() { records::writeDeletion(request(nullptr, {})); }

void RCBookInfoManager::removeCloudBooksFromLocalWithBookID(const Id& bookId)
{
    write([bookId](store::Context& context) {
        // is_local defaults to 0 in the model and insertBook doesn't set it, so books created here
        // pass this condition. An id without a match deletes nothing.
        if (auto book = first(context, request("is_local = 0 and bookID = %@", { argument(bookId) })))
            context.deleteObject(book);
    });
}

void RCBookInfoManager::createWifiTranformTxtBookWithBookName(const Id& bookName)
{
    // The name is what identifies a local text book, so none is created without it.
    if (!bookName)
        return;
    write(
        [bookName](store::Context& context) {
            // Check and insertion happen in the same write. Importing a name again keeps the
            // existing record with its reading location, and the notification still follows.
            if (first(context, localTextBook(bookName)))
                return;
            // Has no id to give. The book still reaches the shelf through its bookType, which is
            // why that must be set below.
            auto book = insertBook(context, std::nullopt);
            if (!book)
                return;
            book->setValue(BookInfo::kOver, 1);
            book->setValue(BookInfo::kSourceType, 1);
            book->setValue(BookInfo::kBookType, BookInfo::kTypeLocalText);
            book->setValue(BookInfo::kBookName, *bookName);
            book->setValue(BookInfo::kReadingLocation, 0);
        },
        [](bool) { post(); });
}

void RCBookInfoManager::updateBookOpenTimeWithBookName(const Id& bookName)
{
    const double openTime = now();
    // Found by name and type, since a local text book has no id for the overload above to use.
    write([bookName, openTime](store::Context& context) {
        if (auto book = first(context, localTextBook(bookName)))
            book->setValue(BookInfo::kBookOpenTime, openTime);
    });
}

void RCBookInfoManager::updateBookReadingLocation(std::uint64_t location, const Id& bookName)
{
    // Uses the same lookup by name and type, so the location of a service book with an equal name
    // is not touched.
    write([location, bookName](store::Context& context) {
        if (auto book = first(context, localTextBook(bookName)))
            book->setValue(BookInfo::kReadingLocation, location);
    });
}

void RCBookInfoManager::deleteBookByNames(const std::vector<std::string>& bookNames)
{
    if (bookNames.empty())
        return;
    // The type condition protects books of the service that happen to share a name with a deleted
    // text book.
    records::writeDeletion(request("bookName IN %@ and bookType = 2", { Value(bookNames) }));
}

std::shared_ptr<BookInfo> RCBookInfoManager::getBookInfoByBookID(const Id& bookId)
{
    return getBookInfoByBookID(bookId, mainContext());
}

// The other overload passes the main context, the writes pass their own. A record meant to be
// changed has to come from the context of the write that saves it.
std::shared_ptr<BookInfo> RCBookInfoManager::getBookInfoByBookID(const Id& bookId, store::Context& context)
{
    return first(context, request("bookID = %@", { argument(bookId) }));
}

bool RCBookInfoManager::isExistBookInfoByBookID(const Id& bookId)
{
    // A null id would otherwise be dereferenced in the arguments below.
    if (!bookId)
        return false;
    // Either id counts, so a book is also found by its url_id; getBookInfoByBookID matches bookID
    // alone and can return null where this says true.
    auto fetch = request("(bookID = %@) or (url_id = %@) ", { *bookId, *bookId });
    // Only existence matters, so no attribute values are asked for and one match is enough.
    fetch.includesPropertyValues = false;
    fetch.fetchLimit = 1;
    auto count = mainContext().count(fetch);
    // A count that could not be made is reported as "no such book".
    return count && *count > 0;
}

std::optional<Books> RCBookInfoManager::getAllBooks()
{
    auto fetch = request(nullptr, {});
    fetch.sortDescriptor = store::SortDescriptor { BookInfo::kBookOpenTime, false };
    return fetchBooks(mainContext(), fetch);
}

std::optional<Books> RCBookInfoManager::getAllPurchaseBooks()
{
    // Automatic purchase counts only together with vip, the same condition under which it can be
    // switched on.
    auto fetch = request("vip=1 and autoBuy = 1", {});
    fetch.sortDescriptor = store::SortDescriptor { BookInfo::kBookOpenTime, false };
    return fetchBooks(mainContext(), fetch);
}

std::optional<Books> RCBookInfoManager::getCloudBooks()
{
    // Sets no sort descriptor, so callers should not rely on an order.
    return fetchBooks(mainContext(), request("is_local = 0", {}));
}

int RCBookInfoManager::getAllBooksCount()
{
    // Counts every record, including those the shelf leaves out, so the number can be larger than
    // the shelf. A failed count gives 0.
    auto count = mainContext().count(request(nullptr, {}));
    return count ? static_cast<int>(*count) : 0;
}

std::int64_t RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(const Id& bookId)
{
    // The result 0 stands for several cases: no such book, a book that isn't vip, or a status that
    // is unset or off.
    auto book = first(mainContext(), request("bookID = %@ and vip = 1", { argument(bookId) }));
    return book ? book->autoBuy().value_or(0) : 0;
}

bool RCBookInfoManager::hasChaptersWithBookID(const Id& bookId)
{
    auto book = first(mainContext(), request("bookID = %@ ", { argument(bookId) }));
    // An unknown book is taken to have chapters, whereas a known one whose has_chapter is null is
    // not.
    if (!book)
        return true;
    return book->has_chapter().value_or(0) != 0;
}

std::shared_ptr<BookInfo> RCBookInfoManager::getBookInfoByBookName(const Id& bookName)
{
    return first(mainContext(), localTextBook(bookName));
}

int RCBookInfoManager::getBookReadingLocationWithBookName(const Id& bookName)
{
    auto book = getBookInfoByBookName(bookName);
    // 0 means the start of the book as well as no such book or no stored location.
    return book ? static_cast<int>(book->readingLocation().value_or(0)) : 0;
}

Value RCBookInfoManager::parseEntityToDictionary(const Books& books)
{
    Value result = Value::array();
    for (const auto& book : books) {
        if (!book)
            continue;
        // The same rule as onShelf(), put in terms of a record. It stands here, in onShelf() and
        // in getShelfBooks(), and has to be changed in all three together.
        if (!book->bookID() && book->bookType().value_or(0) <= BookInfo::kTypePrintedBook)
            continue;
        // The lambda returns a const reference, so the values are copied and the records keep
        // theirs.
        result.push_back(shelfDictionary(
            [&](std::size_t i) -> const Value& { return book->value(kShelfKeys[i].attribute); }));
    }
    return result;
}

// Takes one of two ways to the same flat list: through records when the main context has unsaved
// changes, otherwise through plain rows without creating a BookInfo for each book.
ShelfBooks RCBookInfoManager::getShelfBooks()
{
    ShelfBooks shelf;
    auto& values = shelf.m_values;
    store::Context& context = mainContext();
    // Unsaved changes of the main context are laid over the rows by the
    // records' fetch only.
    if (context.hasUnsavedObjects()) {
        if (auto books = getAllBooks()) {
            for (const auto& book : *books) {
                if (!book || (!book->bookID() && book->bookType().value_or(0) <= BookInfo::kTypePrintedBook))
                    continue;
                // Pushes a full set of columns for each book, nulls included, because the rows are
                // told apart by position alone.
                for (const auto& key : kShelfKeys)
                    values.push_back(book->value(key.attribute));
            }
        }
        return shelf;
    }
    auto fetch = request(nullptr, {});
    // The same order as getAllBooks() uses, so the shelf looks alike whichever way it was read.
    fetch.sortDescriptor = store::SortDescriptor { BookInfo::kBookOpenTime, false };
    fetch.propertiesToFetch.reserve(std::size(kShelfKeys));
    // The order of the requested attributes decides the order within a row, which the column
    // constants and ShelfBooks depend on. The name is requested twice, once for each of its keys.
    for (const auto& key : kShelfKeys)
        fetch.propertiesToFetch.emplace_back(key.attribute);
    bool read = context.fetchValues(fetch, [&values](std::vector<Value>& row) {
        if (!onShelf(row[kBookIdColumn], row[kBookTypeColumn]))
            return;
        // The row is handed over for changing, so its texts can be moved instead of copied. The
        // filter above has to run first, as it reads two of these values.
        for (auto& value : row)
            values.push_back(std::move(value));
    });
    // Rows may already have been collected when a fetch fails; dropping them gives an empty shelf
    // instead of a partial one.
    if (!read)
        values.clear();
    return shelf;
}

// Builds the dictionaries of all books at once; a caller that needs a few can keep the ShelfBooks
// and ask for them by index.
Value RCBookInfoManager::getAllShelfBooks() { return getShelfBooks().dictionaries(); }

Value ShelfBooks::dictionary(std::size_t index) const
{
    // With 20 columns, index 2 starts at value 40 and covers 40 to 59. The index isn't checked, so
    // it has to be below size().
    const Value* row = m_values.data() + index * kColumns;
    // Const access makes shelfDictionary copy, so the same row can be asked for again.
    return shelfDictionary([row](std::size_t i) -> const Value& { return row[i]; });
}

Value ShelfBooks::dictionaries() const
{
    Value result = Value::array();
    // Works on the underlying array so that its space can be reserved once before the loop.
    auto& books = result.get_ref<Value::array_t&>();
    books.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        books.push_back(dictionary(i));
    return result;
}
