/*
 * Sells novels by the chapter and printed books whole, against a coin balance kept for each user.
 * addRoutes wraps its book handlers in a check that the requested book is on sale; they then read
 * the book again and dereference it without a test, so they must be reached through that wrapper.
 * Balances, owned chapters, records and the credit ledger live in one State behind m_mutex. A
 * purchase or credit changes it in memory first, then the complete state is written to the state
 * file. Books and shop settings are only read here.
 */
#include "tools/bookservice/PurchaseRoutes.h"

#include "tools/bookservice/PaymentRoutes.h"
#include "tools/bookservice/RewardRoutes.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ValueReading.h"

#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace bookservice {

namespace {

    using foundation::Value;
    using foundation::ValueReading;
    namespace fs = std::filesystem;

    // Sent as both status and code when a paid chapter of a printed book is asked for and the book
    // has not been bought.
    constexpr int kWholeBookOnly = 10010;

    // The package entries as a zip's bytes; entries are GB18030 text as the app stores them.
    std::optional<std::string> zipBytes(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // Process id plus counter keeps the file names apart: the atomic counter between threads
        // of this process, the id between processes sharing the temporary folder.
        static std::atomic<unsigned> counter { 0 };
        const fs::path path = fs::temp_directory_path()
            / ("bookservice-package-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)
                + ".zip");
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        if (!zip)
            return std::nullopt;
        bool ok = true;
        for (const auto& [name, data] : entries) {
            zip_fileinfo info {};
            // ok comes first in the chain, so after one failed step the remaining entries are
            // passed over and nothing more is written to the zip.
            ok = ok
                && zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                       Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                       nullptr, 0, 3 << 8, 0x800, 0)
                    == ZIP_OK
                && zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK
                && zipCloseFileInZip(zip) == ZIP_OK;
        }
        // zipClose stands on the left of && so that it runs even after a failure. It writes the
        // zip's central directory and releases the handle, so the file can be read back only after
        // it.
        ok = zipClose(zip, nullptr) == ZIP_OK && ok;
        std::optional<std::string> bytes = ok ? foundation::AtomicFile::read(path) : std::nullopt;
        std::error_code error;
        // Removed whether or not the zip succeeded. The error_code form does not throw when the
        // removal fails, so the bytes are still returned.
        fs::remove(path, error);
        return bytes;
    }

    std::string gb(const std::string& utf8) { return foundation::Gb18030::encode(utf8); }

} // namespace

// The shop's changeable data. It takes no lock itself: handlers hold m_mutex while they use it,
// and the constructor fills it before anyone else has the shop. References from user() stay valid
// as more users are added, since std::map does not move its elements.
struct PurchaseShop::State {
    struct User {
        long long currency = 0;
        bool vip = false;
        // Novel id to the ids of the chapters owned in it.
        std::map<std::string, std::set<std::string>> chapters;
        // Ids of the printed books owned; these are bought whole, so no chapters are listed.
        std::set<std::string> printed;
        // What the user bought, oldest first: {"id", "time", "book", "chapter", "coins", "kind"}.
        Value bought = Value::array();
        Value recharged = Value::array();
    };
    Value shop = Value::object();
    // Not written by save; load works it out again from the records.
    long long nextRecord = 1;

    // Writes down a purchase for the user's record pages; `kind` is "novel" or "printed".
    static std::string timeNow()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char time[32];
        std::strftime(time, sizeof time, "%Y-%m-%d %H:%M", &local);
        return time;
    }

    // The number in the id runs across all users, so r1 may belong to one user and r2 to the next.
    // coins is the amount paid, after any VIP reduction. This only appends in memory; the caller
    // has to save afterwards.
    void recordPurchase(
        User& user, const char* kind, const Value& bookInfo, const std::string& chapter, long long coins)
    {
        user.bought.push_back(Value { { "id", "r" + std::to_string(nextRecord++) }, { "time", timeNow() },
            { "book", ValueReading::textForKey(bookInfo, "title").value_or("") }, { "chapter", chapter },
            { "coins", coins }, { "kind", kind } });
    }
    std::map<std::string, User> users;
    std::map<std::string, long long> ledger; // transaction id -> coins credited

    // Creates an unknown user on first sight, with the starting balance and VIP flag from the
    // "default" entry of shop.json, or with 0 and false when there is no such entry. The new user
    // reaches the state file only with the next purchase or credit; once loaded from there, the
    // saved values count and not the defaults.
    User& user(const std::string& passid)
    {
        auto found = users.find(passid);
        if (found != users.end())
            return found->second;
        User fresh;
        const Value* defaults = ValueReading::member(shop, "default");
        if (defaults) {
            fresh.currency = ValueReading::integerForKey(*defaults, "currency");
            fresh.vip = ValueReading::integerForKey(*defaults, "vip") != 0;
        }
        return users.emplace(passid, fresh).first->second;
    }

    std::string text(const char* key, const char* fallback) const
    {
        return ValueReading::textForKey(shop, key).value_or(fallback);
    }

    // Multiplies before dividing and drops the fraction: price 15 at 70 percent is 1050 / 100 =
    // 10. A percentage of zero or less means the full price.
    long long vipPrice(long long price) const
    {
        long long percent = ValueReading::integerForKey(shop, "vip_percent");
        return price * (percent > 0 ? percent : 100) / 100;
    }

    // Reads what save writes. A chapter list or record list of an unexpected type leaves that part
    // of the user empty, and the rest of the user is still loaded.
    void load(const Value& saved)
    {
        const Value* all = ValueReading::member(saved, "users");
        if (!all || !all->is_object())
            return;
        for (const auto& [passid, entry] : all->items()) {
            User user;
            user.currency = ValueReading::integerForKey(entry, "currency");
            user.vip = ValueReading::integerForKey(entry, "vip") != 0;
            if (const Value* chapters = ValueReading::member(entry, "chapters");
                chapters && chapters->is_object()) {
                for (const auto& [book, ids] : chapters->items()) {
                    for (const auto& id : ids.is_array() ? ids : Value::array())
                        user.chapters[book].insert(ValueReading::textValue(id).value_or(""));
                }
            }
            if (const Value* printed = ValueReading::member(entry, "printed");
                printed && printed->is_array()) {
                for (const auto& id : *printed)
                    user.printed.insert(ValueReading::textValue(id).value_or(""));
            }
            if (const Value* bought = ValueReading::member(entry, "bought"); bought && bought->is_array())
                user.bought = *bought;
            if (const Value* recharged = ValueReading::member(entry, "recharged");
                recharged && recharged->is_array())
                user.recharged = *recharged;
            // New record ids must not clash with saved ones, so numbering resumes after the
            // highest. With r7 and r12 loaded, the digits from position 1 give 7 and 12, and
            // nextRecord becomes 13. Ids with anything but digits there are passed over.
            for (const auto& record : user.bought) {
                const std::string id = ValueReading::textForKey(record, "id").value_or("");
                if (id.size() > 1 && id.find_first_not_of("0123456789", 1) == std::string::npos)
                    nextRecord = std::max(nextRecord, std::atoll(id.c_str() + 1) + 1);
            }
            users[passid] = user;
        }
        if (const Value* credited = ValueReading::member(saved, "ledger");
            credited && credited->is_object()) {
            // An entry whose amount is not an integer is kept with 0 coins, because the key alone
            // is what stops the transaction from being credited again.
            for (const auto& [transaction, coins] : credited->items())
                ledger[transaction] = coins.is_number_integer() ? coins.get<long long>() : 0;
        }
    }

    // Has to stay in step with load: sets become arrays and vip becomes 1 or 0. All users and the
    // whole ledger are written each time, so the file is a complete picture and not a log of
    // changes.
    Value save() const
    {
        Value all = Value::object();
        for (const auto& [passid, user] : users) {
            Value chapters = Value::object();
            for (const auto& [book, ids] : user.chapters)
                chapters[book] = Value(std::vector<std::string>(ids.begin(), ids.end()));
            all[passid] = Value { { "currency", user.currency }, { "vip", user.vip ? 1 : 0 },
                { "chapters", chapters },
                { "printed", Value(std::vector<std::string>(user.printed.begin(), user.printed.end())) },
                { "bought", user.bought }, { "recharged", user.recharged } };
        }
        Value credited = Value::object();
        for (const auto& [transaction, coins] : ledger)
            credited[transaction] = coins;
        return Value { { "users", all }, { "ledger", credited } };
    }
};

namespace {

    struct Book {
        Value info;
        Value catalogue;
        fs::path folder;
    };

    // A book counts as sold when its folder yields an info.json and a catalog.json that holds an
    // array. An empty id is refused, as the path would then name the folder of all books of that
    // kind.
    std::optional<Book> readBook(const BookData& files, const char* kind, const std::string& id)
    {
        auto folder = files.inside(fs::path("purchases") / kind / id);
        if (!folder || id.empty())
            return std::nullopt;
        auto info = files.readJson(*folder / "info.json");
        auto catalogue = files.readJson(*folder / "catalog.json");
        if (!info || !catalogue || !catalogue->is_array())
            return std::nullopt;
        return Book { *info, *catalogue, *folder };
    }

    std::string idOf(const Value& entry) { return ValueReading::textForKey(entry, "id").value_or(""); }

    // The position of the chapter in the catalogue, or -1.
    long long indexOf(const Book& book, const std::string& chapterId)
    {
        // If an id is repeated in the catalogue, the first position wins.
        for (size_t i = 0; i < book.catalogue.size(); ++i) {
            if (idOf(book.catalogue[i]) == chapterId)
                return static_cast<long long>(i);
        }
        return -1;
    }

    // This is_vip belongs to the chapter and means it has to be paid for. It is separate from the
    // user's VIP flag, which changes the price but opens no chapter.
    bool isFree(const Value& entry) { return ValueReading::integerForKey(entry, "is_vip") == 0; }

    std::string chapterText(const BookData& files, const Book& book, const std::string& chapterId)
    {
        // files.inside is given paths from the data folder down, as in readBook, so the book's
        // folder is made relative first. A text that cannot be read comes back empty and not as an
        // error.
        auto file
            = files.inside(fs::relative(book.folder, files.folder()) / "chapters" / (chapterId + ".txt"));
        return file ? files.readFile(*file).value_or("") : std::string();
    }

    // An address on this service, for links in replies.
    std::string linkTo(const RecordedRequest& request, const char* route, const Value& params)
    {
        // The link leads back to the host name the client itself used, or to the local machine
        // when the request has no Host header.
        std::string host = request.header("Host");
        if (host.empty())
            host = "127.0.0.1";
        return "http://" + host + "/app/index.php?" + route
            + "&param=" + RCBookManager::defaultManager().getPostDataWithParams(params);
    }

} // namespace

// Members are initialised in the order the class declares them, so m_data must be declared before
// m_files, which is built from it. Without shop.json the shop stays an empty object; new users
// then start with 0 coins and replies use the built-in messages.
PurchaseShop::PurchaseShop(fs::path dataFolder, fs::path stateFile)
    : m_data(std::move(dataFolder))
    , m_stateFile(std::move(stateFile))
    , m_files(m_data)
    , m_state(std::make_shared<State>())
{
    if (auto shop = m_files.readJson(m_data / "purchases" / "shop.json"))
        m_state->shop = *shop;
    if (!m_stateFile.empty()) {
        if (auto saved = m_files.readJson(m_stateFile))
            m_state->load(*saved);
    }
}

std::shared_ptr<PurchaseShop> PurchaseShop::addRoutes(BookData& data)
{
    auto shop = std::make_shared<PurchaseShop>(data.folder(), data.stateFile());
    // Other books keep the data folder's plain answers.
    auto plain = std::make_shared<BookData>(data.folder());
    using Member = Answer (PurchaseShop::*)(const RecordedRequest&);
    // Each route keeps the shop alive through its shared_ptr. The wrapper chooses the check by
    // `printed`, because the two kinds of book carry their id in different parameters, and calls
    // the member only when the book can be read. Requests for other books go to plain, a separate
    // BookData to which these routes are not added, so they do not come round to this wrapper
    // again.
    auto route = [&](const char* name, Member member, bool printed) {
        data.addRoute(name, [shop, plain, member, printed](const RecordedRequest& request) {
            const bool sells = printed ? shop->sellsPrinted(request) : shop->sellsNovel(request);
            return sells ? ((*shop).*member)(request) : plain->answer(request);
        });
    };
    route("book.getInfo", &PurchaseShop::bookInfo, false);
    route("book.getChapter", &PurchaseShop::catalogue, false);
    route("book.getChapterContent", &PurchaseShop::chapterContent, false);
    route("book.getChapterPackage", &PurchaseShop::novelPackage, false);
    route("book.downloadBatchChapters", &PurchaseShop::batchInfo, false);
    route("book.getBatchChapterDownload", &PurchaseShop::batchPackage, false);
    route("tushu.info", &PurchaseShop::printedInfo, true);
    route("tushu.chapter", &PurchaseShop::catalogue, true);
    route("tushu.content", &PurchaseShop::printedContent, true);
    route("tushu.buy", &PurchaseShop::buyPrinted, true);
    route("tushu.package", &PurchaseShop::printedPackage, true);
    addPaymentRoutes(data, shop);
    addRewardRoutes(data, shop);
    return shop;
}

bool PurchaseShop::sellsNovel(const RecordedRequest& request) const
{
    return readBook(m_files, "novels", BookData::paramText(request, "book_id")).has_value();
}

bool PurchaseShop::sellsPrinted(const RecordedRequest& request) const
{
    return readBook(m_files, "printed", BookData::paramText(request, "id")).has_value();
}

namespace {

    // Called with m_mutex held, so that saves follow one another in the order of the changes. A
    // failed write is only logged: the purchase stands in memory, and the next save writes the
    // whole state again. An empty path turns saving off.
    void persist(const fs::path& file, const Value& state)
    {
        if (!file.empty() && !foundation::AtomicFile::write(file, state.dump(1)))
            foundation::Log::error("Book service: purchases not written to " + file.string());
    }

} // namespace

Answer PurchaseShop::bookInfo(const RecordedRequest& request)
{
    auto book = readBook(m_files, "novels", BookData::paramText(request, "book_id"));
    return BookData::jsonAnswer(Value { { "status", 1 }, { "data", book->info } });
}

Answer PurchaseShop::printedInfo(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "id");
    auto book = readBook(m_files, "printed", id);
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(BookData::paramText(request, "passid"));
    Value data = book->info;
    const long long price = ValueReading::integerForKey(data, "currency");
    data["has_buy"] = user.printed.contains(id) ? 1 : 0;
    data["isVip"] = user.vip;
    // Sent to users without VIP as well; isVip tells which of the two prices applies.
    data["currencyVip"] = m_state->vipPrice(price);
    return BookData::jsonAnswer(Value { { "status", 1 }, { "data", data } });
}

Answer PurchaseShop::catalogue(const RecordedRequest& request)
{
    // One handler serves both kinds of book, and request.c decides which folder and which id
    // parameter to use.
    const bool printed = request.c == "tushu";
    const std::string id = BookData::paramText(request, printed ? "id" : "book_id");
    auto book = readBook(m_files, printed ? "printed" : "novels", id);
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(BookData::paramText(request, "passid"));
    Value chapters = book->catalogue;
    for (auto& entry : chapters) {
        // A printed book is owned whole, so all its entries are marked or none; a novel is marked
        // chapter by chapter. The chapters[id] lookup adds an empty set for a book this user has
        // not touched before, so even this read needs the lock.
        const bool owned = printed ? user.printed.contains(id) : user.chapters[id].contains(idOf(entry));
        if (owned)
            entry["buy"] = 1;
    }
    return BookData::jsonAnswer(Value { { "status", 1 }, { "data", chapters } });
}

Answer PurchaseShop::chapterContent(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "book_id");
    const std::string chapterId = BookData::paramText(request, "chapter_id");
    const bool buying = BookData::paramText(request, "is_buy") == "1";
    auto book = readBook(m_files, "novels", id);
    const long long index = indexOf(*book, chapterId);
    if (index < 0)
        return BookData::failure(404, "章节不存在");
    const Value& entry = book->catalogue[static_cast<size_t>(index)];

    // The lock is held from the ownership test to the save. Two simultaneous requests to buy the
    // same chapter therefore pay once: the second finds it owned.
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(BookData::paramText(request, "passid"));
    const long long price = ValueReading::integerForKey(entry, "price");
    const long long pay = user.vip ? m_state->vipPrice(price) : price;
    bool owned = isFree(entry) || user.chapters[id].contains(chapterId);
    if (!owned && buying) {
        // At price 20 and 80 percent a VIP user pays 16. A balance of 16 is enough and leaves 0; a
        // balance of 15 gets the 402 answer, with nothing charged or recorded.
        if (user.currency < pay) {
            return BookData::jsonAnswer(Value { { "status", 0 }, { "code", 402 },
                { "message", m_state->text("message_short", "余额不足") }, { "currency", user.currency } });
        }
        user.currency -= pay;
        user.chapters[id].insert(chapterId);
        m_state->recordPurchase(
            user, "novel", book->info, ValueReading::textForKey(entry, "title").value_or(""), pay);
        persist(m_stateFile, m_state->save());
        owned = true;
    }
    if (owned) {
        return BookData::jsonAnswer(
            Value { { "status", 1 }, { "content", chapterText(m_files, *book, chapterId) },
                { "currency", user.currency }, { "message", "" } });
    }
    // Reached when the chapter is neither owned nor being bought. The status is still 1, but the
    // content is empty and the price fields make the offer. price is the full price; vip_price is
    // added for VIP users only and is the amount they would be charged.
    Value offer { { "status", 1 }, { "content", "" }, { "currency", user.currency },
        { "price", ValueReading::textForKey(entry, "price").value_or("0") }, { "is_vip", user.vip ? 1 : 0 },
        { "message", "" } };
    if (user.vip)
        offer["vip_price"] = std::to_string(pay);
    return BookData::jsonAnswer(offer);
}

Answer PurchaseShop::printedContent(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "id");
    const std::string chapterId = BookData::paramText(request, "chapterId");
    auto book = readBook(m_files, "printed", id);
    const long long index = indexOf(*book, chapterId);
    if (index < 0)
        return BookData::failure(404, "章节不存在");
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(BookData::paramText(request, "passid"));
    // Chapters of a printed book are not sold singly, so one that is not free opens only for an
    // owner of the whole book.
    if (!isFree(book->catalogue[static_cast<size_t>(index)]) && !user.printed.contains(id)) {
        return BookData::jsonAnswer(Value { { "status", kWholeBookOnly }, { "code", kWholeBookOnly },
            { "message", m_state->text("message_whole", "本书仅支持全本购买") } });
    }
    return BookData::jsonAnswer(Value { { "status", 1 },
        { "data",
            { { "content", chapterText(m_files, *book, chapterId) }, { "currency", user.currency } } } });
}

Answer PurchaseShop::buyPrinted(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "id");
    const std::string passid = BookData::paramText(request, "passid");
    auto book = readBook(m_files, "printed", id);
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(passid);
    // A book already owned skips the charge, the record and the save, but still gets the balance
    // and a download link.
    if (!user.printed.contains(id)) {
        const long long price = ValueReading::integerForKey(book->info, "currency");
        const long long pay = user.vip ? m_state->vipPrice(price) : price;
        if (user.currency < pay) {
            return BookData::jsonAnswer(Value { { "status", 0 }, { "code", 402 },
                { "message", m_state->text("message_short", "余额不足") } });
        }
        user.currency -= pay;
        user.printed.insert(id);
        m_state->recordPurchase(user, "printed", book->info, "全本", pay);
        persist(m_stateFile, m_state->save());
    }
    // The link carries the passid because printedPackage looks up the purchase by it when the file
    // is fetched.
    const std::string link
        = linkTo(request, "c=tushu&a=package", Value { { "id", id }, { "passid", passid } });
    return BookData::jsonAnswer(
        Value { { "status", 1 }, { "data", { { "currency", user.currency }, { "download", link } } } });
}

namespace {

    // A package of the chapters `readable` lets through, with the book's
    // information and catalogue files.
    std::optional<std::string> packageOf(const BookData& files, const Book& book, const std::string& id,
        const std::function<bool(const Value&)>& readable, bool withWholeText)
    {
        // Only the .txt entries depend on readable; the catalogue file lists the held-back
        // chapters too. all.txt strings together the title, a line break and the text of each
        // chapter let through, in catalogue order.
        std::vector<std::pair<std::string, std::string>> entries;
        std::string whole;
        for (const auto& entry : book.catalogue) {
            if (!readable(entry))
                continue;
            const std::string text = chapterText(files, book, idOf(entry));
            whole += ValueReading::textForKey(entry, "title").value_or("") + "\n" + text;
            entries.emplace_back(idOf(entry) + ".txt", gb(text));
        }
        if (withWholeText)
            entries.emplace_back("all.txt", gb(whole));
        entries.emplace_back(id + "_info.json", gb(book.info.dump()));
        entries.emplace_back(id + "_chapter.json", gb(book.catalogue.dump()));
        return zipBytes(entries);
    }

    Answer zipAnswer(const std::optional<std::string>& bytes)
    {
        if (!bytes)
            return Answer { 500, "text/html", "<html><body>no package</body></html>" };
        return Answer { 200, "application/zip", *bytes };
    }

} // namespace

Answer PurchaseShop::printedPackage(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "id");
    auto book = readBook(m_files, "printed", id);
    bool bought = false;
    {
        // Only the ownership question is settled under the lock. Reading the texts and zipping
        // them come after its release, so other requests need not wait for them.
        std::lock_guard lock(m_mutex);
        bought = m_state->user(BookData::paramText(request, "passid")).printed.contains(id);
    }
    // Bought: the whole book, as the purchase's download link promises; else its free chapters.
    return zipAnswer(packageOf(
        m_files, *book, id, [bought](const Value& entry) { return bought || isFree(entry); }, bought));
}

Answer PurchaseShop::novelPackage(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "book_id");
    auto book = readBook(m_files, "novels", id);
    std::set<std::string> owned;
    {
        std::lock_guard lock(m_mutex);
        // Copied and not referenced: the filter below runs after the lock is released, when
        // another request may be adding to the same set.
        owned = m_state->user(BookData::paramText(request, "passid")).chapters[id];
    }
    return zipAnswer(packageOf(
        m_files, *book, id,
        [&owned](const Value& entry) { return isFree(entry) || owned.contains(idOf(entry)); }, false));
}

namespace {

    // Running totals for a quote. The pointers lead into the catalogue of the book read by the
    // same call and are valid only as long as that book is.
    struct Batch {
        std::vector<const Value*> chapters;
        long long isFree = 0;
        long long hasBuy = 0;
        long long price = 0;
        long long vipPrice = 0;
    };

} // namespace

Answer PurchaseShop::batchInfo(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "book_id");
    const std::string passid = BookData::paramText(request, "passid");
    auto book = readBook(m_files, "novels", id);
    const long long start = indexOf(*book, BookData::paramText(request, "chapter_id"));
    const long long count = std::atoll(BookData::paramText(request, "count").c_str());
    // atoll gives 0 for text that does not start with a number, so such a count is refused here
    // too. Past this line start is a real position and count is at least 1, which is what lets
    // front() and back() be used below.
    if (start < 0 || count <= 0)
        return BookData::failure(404, "章节不存在");
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(passid);
    Batch batch;
    // Cut off at the end of the catalogue: with 10 chapters, start 8 and count 5, end is min(10,
    // 13) = 10 and the batch has 2 chapters.
    const size_t end = std::min(book->catalogue.size(), static_cast<size_t>(start + count));
    for (size_t i = static_cast<size_t>(start); i < end; ++i) {
        const Value& entry = book->catalogue[i];
        batch.chapters.push_back(&entry);
        if (isFree(entry)) {
            ++batch.isFree;
        } else if (user.chapters[id].contains(idOf(entry))) {
            ++batch.hasBuy;
        } else {
            const long long price = ValueReading::integerForKey(entry, "price");
            batch.price += price;
            // Rounded down for each chapter and then added up, the same way batchPackage charges:
            // two chapters of 15 at 70 percent come to 10 + 10 = 20, not 21.
            batch.vipPrice += m_state->vipPrice(price);
        }
    }
    const long long pay = user.vip ? batch.vipPrice : batch.price;
    // currency is the full price of the chapters still to be bought, money is the balance, and
    // over is what would be left after paying. over goes negative when the balance is short; that
    // is no failure here, since this call only quotes. The link repeats the count as it was asked
    // for, and batchPackage cuts it off again.
    Value data { { "chapter", ValueReading::textForKey(*batch.chapters.front(), "title").value_or("") },
        { "latest_chapter", ValueReading::textForKey(*batch.chapters.back(), "title").value_or("") },
        { "currency", batch.price }, { "money", user.currency }, { "over", user.currency - pay },
        { "total", static_cast<long long>(batch.chapters.size()) }, { "hasBuy", batch.hasBuy },
        { "isFree", batch.isFree }, { "isVip", user.vip ? 1 : 0 },
        { "download",
            linkTo(request, "c=book&a=getBatchChapterDownload",
                Value { { "book_id", id }, { "chapter_id", idOf(*batch.chapters.front()) },
                    { "count", count }, { "passid", passid } }) } };
    if (user.vip)
        data["vipCurrency"] = batch.vipPrice;
    return BookData::jsonAnswer(Value { { "status", 1 }, { "data", data } });
}

Answer PurchaseShop::batchPackage(const RecordedRequest& request)
{
    const std::string id = BookData::paramText(request, "book_id");
    auto book = readBook(m_files, "novels", id);
    const long long start = indexOf(*book, BookData::paramText(request, "chapter_id"));
    const long long count = std::atoll(BookData::paramText(request, "count").c_str());
    if (start < 0 || count <= 0)
        return Answer { 404, "text/html", "<html><body>not found</body></html>" };
    std::vector<std::pair<std::string, std::string>> entries;
    // Held to the end, also while the zip is made, so that the balance compared with pay is still
    // the one it is taken from.
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(BookData::paramText(request, "passid"));
    std::vector<std::string> buying;
    {
        const size_t end = std::min(book->catalogue.size(), static_cast<size_t>(start + count));
        long long pay = 0;
        for (size_t i = static_cast<size_t>(start); i < end; ++i) {
            const Value& entry = book->catalogue[i];
            // The amount is worked out anew and not taken from a batchInfo quote, since chapters
            // may have been bought in between. Free and owned chapters go into the package as well
            // but add nothing to pay.
            if (!isFree(entry) && !user.chapters[id].contains(idOf(entry))) {
                const long long price = ValueReading::integerForKey(entry, "price");
                pay += user.vip ? m_state->vipPrice(price) : price;
                buying.push_back(idOf(entry));
            }
            entries.emplace_back(idOf(entry) + ".txt", gb(chapterText(m_files, *book, idOf(entry))));
        }
        if (user.currency < pay)
            return Answer { 402, "text/html", "<html><body>balance too low</body></html>" };
        entries.emplace_back(id + "_info.json", gb(book->info.dump()));
        entries.emplace_back(id + "_chapter.json", gb(book->catalogue.dump()));
        auto bytes = zipBytes(entries);
        if (!bytes)
            return Answer { 500, "text/html", "<html><body>no package</body></html>" };
        // Charged only for a package that is on its way.
        user.currency -= pay;
        user.chapters[id].insert(buying.begin(), buying.end());
        // One record stands for the whole batch: the title of the first chapter bought, with the
        // number added when there are more, so three chapters give that title followed by "等3章". A
        // batch of free or owned chapters leaves no record and needs no save.
        if (!buying.empty()) {
            const Value& first = book->catalogue[static_cast<size_t>(indexOf(*book, buying.front()))];
            std::string chapter = ValueReading::textForKey(first, "title").value_or("");
            if (buying.size() > 1)
                chapter += "等" + std::to_string(buying.size()) + "章";
            m_state->recordPurchase(user, "novel", book->info, chapter, pay);
            persist(m_stateFile, m_state->save());
        }
        return Answer { 200, "application/zip", *bytes };
    }
}

// The ledger is keyed by the transaction id alone, so an id credited to one user cannot be
// credited to another either. The ledger entry and the new balance change under one lock and go
// out in the same save, so the file does not get one without the other.
PurchaseShop::Credit PurchaseShop::creditOnce(
    const std::string& passid, const std::string& transactionId, long long coins, const Value& recharge)
{
    std::lock_guard lock(m_mutex);
    auto& user = m_state->user(passid);
    if (m_state->ledger.contains(transactionId))
        return Credit { user.currency, false };
    m_state->ledger[transactionId] = coins;
    user.currency += coins;
    if (recharge.is_object()) {
        Value record = recharge;
        // Set after the copy, so these replace any id or time the caller passed in.
        record["id"] = transactionId;
        record["time"] = State::timeNow();
        user.recharged.push_back(std::move(record));
    }
    persist(m_stateFile, m_state->save());
    return Credit { user.currency, true };
}

Value PurchaseShop::purchases(const std::string& passid)
{
    std::lock_guard lock(m_mutex);
    // Uses find and not user(), so that asking for records does not create a user; an unknown
    // passid gets an empty array.
    const auto found = m_state->users.find(passid);
    return found == m_state->users.end() ? Value::array() : found->second.bought;
}

Value PurchaseShop::recharges(const std::string& passid)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_state->users.find(passid);
    return found == m_state->users.end() ? Value::array() : found->second.recharged;
}

long long PurchaseShop::balance(const std::string& passid)
{
    std::lock_guard lock(m_mutex);
    // Goes through user(), so an unknown passid is created here and shows the starting balance it
    // could spend.
    return m_state->user(passid).currency;
}

std::map<std::string, long long> PurchaseShop::ledger()
{
    std::lock_guard lock(m_mutex);
    // Returned as a copy, which the caller can walk through after the lock is released.
    return m_state->ledger;
}

} // namespace bookservice
