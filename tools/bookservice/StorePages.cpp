/*
 * Builds the book store's HTML pages and its search suggestions from the sample book folders. A
 * request for a list reads the books anew through loadLibrary, where bookView turns each into a
 * flat object of display texts and ready-made message payloads; the handler then selects or sorts
 * these, and page() renders them into a template and the shared layout. No books are cached
 * between requests, so edits to the folders show on the next load. The gift page also asks the
 * purchase shop about the account.
 */
#include "tools/bookservice/StorePages.h"

#include "platform/foundation/PercentEscape.h"
#include "tools/bookservice/BookData.h"
#include "tools/bookservice/PageTemplate.h"
#include "tools/bookservice/RewardRoutes.h"
#include "tools/bookservice/SampleBooks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace bookservice {

namespace {

    using foundation::Value;

    // Serves as the route's prefix and as the start of the links detailPath() makes, so the links
    // lead back to the route.
    constexpr const char* kDetailPrefix = "/app/index.php/c/detail/id/";
    constexpr const char* kCategoryPrefix = "/app/index.php/c/bookStore/a/category";
    // Covers both rankings: the finished one is this path followed by "/a/finished/".
    constexpr const char* kRankPrefix = "/app/index.php/c/rank";
    constexpr const char* kStorePrefix = "/store/";

    // Compact, on one line. Invalid UTF-8 is replaced, where the default handler would throw and
    // lose the whole page.
    std::string json(const Value& value)
    {
        return value.dump(-1, ' ', false, Value::error_handler_t::replace);
    }

    std::string field(const Value& info, const char* key) { return BookData::fieldText(info, key); }

    // Reads an integer given either as a JSON number or as a string of digits. A missing field, a
    // fraction, or text such as "-5" or "12a" counts as 0.
    long long number(const Value& info, const char* key)
    {
        if (!info.is_object() || !info.contains(key))
            return 0;
        const Value& value = info[key];
        if (value.is_number_integer())
            return value.get<long long>();
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            // At most 17 digits pass, which always fits a long long, so stoll cannot throw for
            // range; the empty check keeps it from throwing on no digits.
            if (!text.empty() && text.size() < 18 && std::all_of(text.begin(), text.end(), ::isdigit))
                return std::stoll(text);
        }
        return 0;
    }

    // A number the page sends back as a JSON number when it is one.
    Value idValue(const Value& info, const char* key)
    {
        const std::string text = field(info, key);
        // "12" is sent as the number 12, while "a12" stays a string.
        if (!text.empty() && text.size() < 18 && std::all_of(text.begin(), text.end(), ::isdigit))
            return std::stoll(text);
        return text;
    }

    // From 10000 on, counts in 万 with one decimal, rounded half up: 123456 gives (123456 + 500) /
    // 1000 = 123 tenths, so "12.3万字". A zero decimal is dropped, 10000 giving "1万字"; below that
    // the plain number is shown.
    std::string wordsText(long long words)
    {
        if (words >= 10000) {
            const long long tenths = (words + 500) / 1000;
            return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "")
                + "万字";
        }
        return std::to_string(words) + "字";
    }

    std::string detailPath(const Value& info) { return kDetailPrefix + field(info, "id"); }

    // One sample book as the pages show it, with the bridge messages its
    // buttons send.
    Value bookView(const Value& info, const Value& catalog, bool printed)
    {
        // The keys set here are what the templates and the handlers below read; rank, category and
        // matches fetch some of them by type, so each must be present with its type for every
        // book.
        Value book = Value::object();
        for (const char* key : { "title", "author", "category", "comment", "latest_chapter" })
            book[key] = field(info, key);
        book["id"] = field(info, "id");
        book["urlId"] = field(info, "url_id");
        book["cover"] = field(info, "image_link");
        // A colour angle from 0 to 359 that stays the same for a book: id 10 gives 470 % 360 =
        // 110. An id that is no number gives 0.
        book["hue"] = (number(info, "id") * 47) % 360;
        book["wordsText"] = wordsText(number(info, "word"));
        book["words"] = number(info, "word");
        book["over"] = number(info, "over") != 0;
        book["statusText"] = number(info, "over") ? "已完结" : "连载中";
        book["vip"] = number(info, "vip") != 0;
        book["printed"] = printed;
        book["price"] = field(info, "price");
        book["detailPath"] = detailPath(info);
        // Payloads are stored as JSON text, not as nested objects, so a template can put them into
        // the page as they are.
        book["jumpPayload"] = json({ { "url", detailPath(info) } });

        const Value bookId = idValue(info, "id");
        // Printed books go by handlers of their own, so the flag picks the name of each message
        // along with its payload.
        book["addHandler"] = printed ? "downloadToTushuShelf" : "downloadToShelf";
        book["addPayload"] = json({ { "bookId", bookId } });
        book["markHandler"] = printed ? "hasTushuId" : "hasBookId";
        // The key is "urlId" in both cases, but for a printed book it carries the book's id.
        book["markPayload"] = json({ { "urlId", printed ? bookId : idValue(info, "url_id") } });
        book["readHandler"] = printed ? "jumpToTushuReadPage" : "jumpToReadPage";
        book["sharePayload"] = json({ { "data",
            { { "link", detailPath(info) }, { "title", field(info, "title") },
                { "content", field(info, "comment") }, { "image", field(info, "image_link") },
                { "showid", "1,2,3,4,5" } } } });

        // Shared by the chapter rows, which pass 0 for `cover`, and the read button, which passes
        // 1, so both send the same set of fields.
        auto readFields = [&](const Value& chapter, int cover) {
            return Value { { "bookId", bookId }, { "chapterId", idValue(chapter, "id") },
                { "bookName", field(info, "title") }, { "bookAuthor", field(info, "author") },
                { "chapterName", field(chapter, "title") }, { "bookUrlId", idValue(info, "url_id") },
                { "bookImage", field(info, "image_link") }, { "bookIsCover", cover },
                { "bookIsOver", number(info, "over") } };
        };
        Value chapters = Value::array();
        // A catalogue that is no array counts as having no chapters: the count is 0 and the list
        // empty.
        if (catalog.is_array()) {
            for (const auto& chapter : catalog) {
                chapters.push_back({ { "title", field(chapter, "title") },
                    { "vip", number(chapter, "is_vip") != 0 }, { "payload", json(readFields(chapter, 0)) } });
            }
        }
        book["chapterCount"] = chapters.size();
        book["chapters"] = chapters;
        // "阅读" opens a shelved book where it was left, any other at its first chapter.
        const Value first = catalog.is_array() && !catalog.empty() ? catalog[0] : Value::object();
        book["readPayload"] = json(readFields(first, 1));
        return book;
    }

    // The books as finished views, kept apart by kind because the home page shows them both ways.
    struct Library {
        std::vector<Value> novels;
        std::vector<Value> printed;
        // Novels come first, then printed books. That order decides the featured book, the order
        // of the categories and ties in the ranking.
        std::vector<Value> all() const
        {
            std::vector<Value> books = novels;
            books.insert(books.end(), printed.begin(), printed.end());
            return books;
        }
    };

    Library loadLibrary(const BookData& data)
    {
        Library library;
        // The flag goes with the folder name and decides both the list a book joins and the
        // handlers it gets. The VIP free list is left out here; detail() looks there itself.
        const std::pair<const char*, bool> kinds[] = { { "novels", false }, { "printed", true } };
        for (const auto& [kind, printed] : kinds) {
            for (const auto& folder : sampleBookFolders(data, kind)) {
                auto info = data.readJson(folder / "info.json");
                if (!info || !info->is_object())
                    continue;
                // A book without a readable catalogue is still shown, with no chapters.
                auto catalog = data.readJson(folder / "catalog.json");
                (printed ? library.printed : library.novels)
                    .push_back(bookView(*info, catalog.value_or(Value::array()), printed));
            }
        }
        return library;
    }

    Value arrayOf(const std::vector<Value>& books)
    {
        // An array from the start, so an empty list reaches the template as [] and not as null.
        Value list = Value::array();
        for (const auto& book : books)
            list.push_back(book);
        return list;
    }

    Answer html(int status, std::string body)
    {
        return Answer { status, "text/html; charset=utf-8", std::move(body) };
    }

    // The keyword is escaped as a query value; otherwise an "&" in a title would end it early.
    std::string searchPath(const std::string& keyword)
    {
        return "/app/index.php?c=search&keyword="
            + foundation::PercentEscape::escape(keyword, foundation::PercentEscape::kQueryValueReserved);
    }

    // Renders a page template into the layout; a page whose template is
    // missing answers 404.
    Answer page(const BookData& data, const char* name, const std::string& title, Value values)
    {
        // Yields nothing both when `inside` gives no path and when the file cannot be read, so the
        // callers have one case to test.
        auto read = [&](const std::string& file) {
            auto path = data.inside(std::filesystem::path("store") / file);
            return path ? data.readFile(*path) : std::nullopt;
        };
        auto layout = read("layout.html");
        auto body = read(std::string(name) + ".html");
        if (!layout || !body)
            return html(404, "<html><body>not found</body></html>");
        PageTemplate::Partials partials;
        // Layout and body are required, but a missing partial only leaves its place empty.
        for (const char* partial : { "cover", "bookrow" })
            partials.emplace(partial, read(std::string(partial) + ".html").value_or(""));
        values["title"] = title;
        values["page"] = name;
        // The body must be rendered first, since the layout takes the result from `values`. The
        // title and page name are set before that, so both templates can use them.
        values["body"] = PageTemplate::render(*body, values, partials);
        return html(200, PageTemplate::render(*layout, values, partials));
    }

    Answer home(const BookData& data)
    {
        const Library library = loadLibrary(data);
        const auto all = library.all();
        Value values { { "books", arrayOf(all) }, { "novels", arrayOf(library.novels) },
            { "printedBooks", arrayOf(library.printed) }, { "count", all.size() } };
        // Set only when there is a book; front() on an empty list would be undefined.
        if (!all.empty())
            values["featured"] = all.front();
        return page(data, "home", "书城", values);
    }

    Answer category(const BookData& data)
    {
        std::vector<std::string> names;
        const auto all = loadLibrary(data).all();
        for (const auto& book : all) {
            const std::string name = book["category"].get<std::string>();
            // Keeps the categories in the order their first book appears, each name once.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        Value categories = Value::array();
        for (size_t i = 0; i < names.size(); ++i) {
            Value books = Value::array();
            for (const auto& book : all) {
                if (book["category"] == names[i])
                    books.push_back(book);
            }
            // Spreads neighbouring hues: index 0 gives 20, index 1 gives 103, and index 5 wraps
            // round to 435 % 360 = 75.
            categories.push_back({ { "index", i }, { "name", names[i] }, { "hue", (i * 83 + 20) % 360 },
                { "count", books.size() }, { "books", books } });
        }
        return page(data, "category", "分类", { { "categories", categories } });
    }

    Answer rank(const BookData& data, const RecordedRequest& request)
    {
        auto books = loadLibrary(data).all();
        // Both rankings arrive on the one prefix, so the path tells them apart.
        const bool finished = request.path.find("/a/finished") != std::string::npos;
        if (finished) {
            // Done before sorting and numbering, so the places in the finished list run from 1
            // without gaps.
            std::erase_if(books, [](const Value& book) { return !book["over"].get<bool>(); });
        }
        // Most words first; the stable sort leaves books of equal length in library order.
        std::stable_sort(books.begin(), books.end(), [](const Value& a, const Value& b) {
            return a["words"].get<long long>() > b["words"].get<long long>();
        });
        for (size_t i = 0; i < books.size(); ++i)
            books[i]["rank"] = i + 1;
        Value values { { "books", arrayOf(books) }, { "byWords", !finished }, { "byFinished", finished },
            { "wordsPath", kRankPrefix + std::string("/") },
            { "finishedPath", kRankPrefix + std::string("/a/finished/") } };
        return page(data, "rank", "排行", values);
    }

    Answer detail(const BookData& data, const RecordedRequest& request)
    {
        std::string id = request.path.substr(std::string(kDetailPrefix).size());
        // Drops whatever follows the id, so "12/x" gives "12"; without a slash the whole rest is
        // the id.
        id = id.substr(0, id.find('/'));
        const auto all = loadLibrary(data).all();
        Value values = Value::object();
        Value others = Value::array();
        for (const auto& book : all) {
            // The page by id is reached by a book's id or by its url id.
            if (!id.empty() && !values.contains("book") && (book["id"] == id || book["urlId"] == id))
                values["book"] = book;
            else
                others.push_back(book);
        }
        // When no book matched, this holds the entire library, so the page can still offer
        // something.
        values["others"] = others;
        // The books of the VIP free list have pages of their own but stand in no list.
        for (const auto& folder : sampleBookFolders(data, kVipNovels)) {
            // Tested inside the loop so that it stops at the first match, and at once when the
            // library had the book or the path named none.
            if (values.contains("book") || id.empty())
                break;
            auto info = data.readJson(folder / "info.json");
            // Compares the raw fields first, so the catalogue is read and the view built only for
            // the matching book.
            if (!info || !info->is_object() || (field(*info, "id") != id && field(*info, "url_id") != id))
                continue;
            values["book"]
                = bookView(*info, data.readJson(folder / "catalog.json").value_or(Value::array()), false);
        }
        // An unknown id still renders the page, under a general title and without "book" in its
        // values.
        if (!values.contains("book"))
            return page(data, "detail", "书籍详情", values);
        const std::string title = values["book"]["title"].get<std::string>();
        return page(data, "detail", title, values);
    }

    // Ignores the case of Latin letters. The cast keeps tolower from being given a negative value
    // for the bytes of Chinese text, which would be undefined.
    bool contains(const std::string& text, const std::string& part)
    {
        auto lower = [](std::string value) {
            for (auto& c : value)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return value;
        };
        return lower(text).find(lower(part)) != std::string::npos;
    }

    std::vector<std::string> terms(const std::string& keyword)
    {
        std::vector<std::string> words;
        std::string word;
        // The added space closes the last word, which would otherwise never be pushed. Runs of
        // blanks make no empty words, so a blank keyword gives an empty list.
        for (char c : keyword + " ") {
            if (c == ' ' || c == '\t' || c == '\n') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return words;
    }

    // A book is found when at least one word occurs in one of the four fields, so more words widen
    // the result. With no words any_of is false and nothing is found.
    std::vector<Value> matches(const BookData& data, const std::string& keyword)
    {
        std::vector<Value> found;
        const auto words = terms(keyword);
        for (const auto& book : loadLibrary(data).all()) {
            static constexpr const char* kKeys[] = { "title", "author", "category", "comment" };
            const bool hit = std::any_of(words.begin(), words.end(), [&](const std::string& word) {
                return std::any_of(std::begin(kKeys), std::end(kKeys),
                    [&](const char* key) { return contains(book[key].get<std::string>(), word); });
            });
            if (hit)
                found.push_back(book);
        }
        return found;
    }

    std::vector<std::string> hotWords(const BookData& data)
    {
        std::vector<std::string> words;
        auto reply = data.readJson(data.folder() / "replies" / "search.hotWords.json");
        // A missing file or one of another shape simply leaves the page without hot words; entries
        // lacking a string "hot" are skipped.
        if (reply && reply->contains("data") && (*reply)["data"].is_array()) {
            for (const auto& item : (*reply)["data"]) {
                if (item.is_object() && item.contains("hot") && item["hot"].is_string())
                    words.push_back(item["hot"].get<std::string>());
            }
        }
        return words;
    }

    Answer search(const BookData& data, const RecordedRequest& request)
    {
        const std::string keyword = request.queryValue("keyword");
        const auto found = matches(data, keyword);
        Value hot = Value::array();
        for (const auto& word : hotWords(data))
            hot.push_back({ { "word", word }, { "path", searchPath(word) } });
        Value values { { "keyword", keyword }, { "books", arrayOf(found) }, { "count", found.size() },
            { "hotWords", hot } };
        return page(data, "search", "搜索结果", values);
    }

    // Suggestions: the books whose title or author holds the text, each
    // leading to the results for its title.
    Answer suggestions(const BookData& data, const RecordedRequest& request)
    {
        const std::string text = request.queryValue("wd");
        std::string host = request.header("Host");
        Value list = Value::array();
        // A blank text could match nothing anyway, so this saves reading the whole library.
        if (!terms(text).empty()) {
            for (const auto& book : matches(data, text)) {
                const std::string title = book["title"].get<std::string>();
                // The address is absolute and uses the host the client itself asked for, so it
                // leads back to this service.
                list.push_back({ { "title", title }, { "url", "http://" + host + searchPath(title) } });
            }
        }
        return BookData::jsonAnswer({ { "status", 1 }, { "code", 0 }, { "message", "" }, { "data", list } });
    }

    Answer asset(const BookData& data, const std::string& name)
    {
        // The name comes from the request path, so it goes through `inside` before anything is
        // read; no path means 404.
        auto path = data.inside(std::filesystem::path("store") / "assets" / name);
        auto bytes = path ? data.readFile(*path) : std::nullopt;
        if (!bytes)
            return html(404, "<html><body>not found</body></html>");
        // Extensions are compared as written, and those not listed are sent as plain bytes.
        const std::string extension = std::filesystem::path(name).extension().string();
        std::string type = "application/octet-stream";
        if (extension == ".css")
            type = "text/css; charset=utf-8";
        else if (extension == ".js")
            type = "application/javascript; charset=utf-8";
        else if (extension == ".svg")
            type = "image/svg+xml";
        else if (extension == ".png")
            type = "image/png";
        return Answer { 200, type, *bytes };
    }

    Answer storeFolder(const BookData& data, PurchaseShop& shop, const RecordedRequest& request)
    {
        const std::string rest = request.path.substr(std::string(kStorePrefix).size());
        // rfind with position 0 looks only at the start, making it a prefix test; 7 is the length
        // of "assets/".
        if (rest.rfind("assets/", 0) == 0)
            return asset(data, rest.substr(7));
        if (rest.rfind("activity/", 0) == 0) {
            const auto all = loadLibrary(data).all();
            // The app joins the user's parameter to the path with "&", so
            // the page it loads after a login comes with a query of its own.
            const std::string afterLogin = request.path + "?from=login";
            // The name after "activity/" is not looked at, so each such path shows this page.
            // Whether the gift is taken is asked of the shop on each request, so a reload shows
            // the current state.
            return page(data, "activity", "新人礼包",
                { { "books", arrayOf(all) }, { "loginPayload", json({ { "url", afterLogin } }) },
                    { "loggedIn", BookData::loggedIn(request) }, { "giftCoins", kGiftCoins },
                    { "giftTaken", giftTaken(shop, BookData::paramText(request, "passid")) } });
        }
        return html(404, "<html><body>not found</body></html>");
    }

} // namespace

// The handlers keep a plain pointer to `data`, which must outlive its routes, but share ownership
// of `shop`. The shop must not be null, because the store folder's handler dereferences it.
void addStorePages(BookData& data, std::shared_ptr<PurchaseShop> shop)
{
    const BookData* books = &data;
    data.addRoute("preference.index", [books](const RecordedRequest&) { return home(*books); });
    data.addRoute("search.", [books](const RecordedRequest& request) { return search(*books, request); });
    data.addRoute(
        "book.su", [books](const RecordedRequest& request) { return suggestions(*books, request); });
    data.addPathPrefix(kCategoryPrefix, [books](const RecordedRequest&) { return category(*books); });
    data.addPathPrefix(
        kRankPrefix, [books](const RecordedRequest& request) { return rank(*books, request); });
    data.addPathPrefix(
        kDetailPrefix, [books](const RecordedRequest& request) { return detail(*books, request); });
    data.addPathPrefix(kStorePrefix,
        [books, shop](const RecordedRequest& request) { return storeFolder(*books, *shop, request); });
}

} // namespace bookservice
