/*
 * Answers the shelf, reading-history and cover requests out of the sample book folders plus a
 * small record per pass id. The shelf itself is not stored: a listing starts from the sample
 * novels and printed books and takes away what the account has deleted, so a book folder added
 * later shows up by itself. The shelf and history handlers share one ShelfState, hold its mutex
 * while they work, and write the whole state back after a change. Covers need no account state;
 * they are drawn from the title and author of the book that the file name leads to.
 */
#include "tools/bookservice/ShelfRoutes.h"

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/SampleBooks.h"

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <set>
#include <vector>

namespace bookservice {

namespace {

    using foundation::Value;

    // Both the first row of a page and the page count come from this number, so the two cannot
    // drift apart.
    constexpr long kHistoryPageSize = 20;
    // Used to register the cover route and again to cut the same length off the request path.
    constexpr const char* kCoverPrefix = "/bookimg/public/";

    struct HistoryRow {
        std::string bookId;
        std::string chapterId;
        // Compared when history is listed, larger meaning more recent; text that is not a number
        // arrives here as 0.
        long long seconds = 0;
    };

    // Everything one pass id has done to its shelf and history.
    struct Account {
        // Matched against a novel's "url_id", while printed books are matched by "id"; the two
        // sets must not be mixed.
        std::set<std::string> deletedNovels; // url ids
        std::set<std::string> deletedPrinted; // ids
        // A listed novel whose url id is in here is sent with "is_new" set to 0; the sample file
        // itself is not changed.
        std::set<std::string> markedRead; // url ids
        // An upload drops the book's earlier row before appending, which keeps one row per book
        // and the latest upload at the end.
        std::vector<HistoryRow> history; // newest last
    };

    // Kept in "<state>-shelf.json" beside the state file (in memory without one):
    // {"<passid>": {"deletedNovels", "deletedPrinted", "markedRead": [ids],
    //  "history": [{"b", "c", "m"}]}}.
    struct ShelfState {
        // Guards `accounts`. Handlers take it before looking an account up and keep it until they
        // return, because they work on references into the map.
        std::mutex mutex;
        // Looked up with operator[], so a pass id seen for the first time gets an empty account:
        // nothing deleted, nothing read.
        std::map<std::string, Account> accounts;
        std::filesystem::path file;

        // A missing key or a value that is no array gives an empty set, entries that are not
        // strings are skipped, and duplicates collapse.
        static std::set<std::string> idSet(const Value& kept, const char* key)
        {
            std::set<std::string> ids;
            if (const auto list = kept.find(key); list != kept.end() && list->is_array())
                for (const auto& id : *list)
                    if (id.is_string())
                        ids.insert(id.get<std::string>());
            return ids;
        }

        // Runs once, before the routes are registered, and so takes no lock.
        void load()
        {
            // Kept in a named value because items() only refers to the object it walks; calling it
            // on the temporary would leave the loop with a dangling reference.
            const Value saved = BookData::readKept(file);
            for (const auto& [passid, kept] : saved.items()) {
                if (!kept.is_object())
                    continue;
                Account& account = accounts[passid];
                account.deletedNovels = idSet(kept, "deletedNovels");
                account.deletedPrinted = idSet(kept, "deletedPrinted");
                account.markedRead = idSet(kept, "markedRead");
                // Rows are appended in file order, which is the order save() wrote them, so
                // "newest last" survives a restart.
                if (const auto rows = kept.find("history"); rows != kept.end() && rows->is_array())
                    for (const auto& row : *rows)
                        if (row.is_object())
                            account.history.push_back(
                                { row.value("b", ""), row.value("c", ""), row.value("m", 0LL) });
            }
        }
        // Under `mutex`, after each change.
        void save() const
        {
            // Starts as an object so that having no accounts is written as {} and not as null; the
            // array below does the same for an empty history.
            Value all = Value::object();
            for (const auto& [passid, account] : accounts) {
                Value history = Value::array();
                for (const auto& row : account.history)
                    history.push_back(
                        Value { { "b", row.bookId }, { "c", row.chapterId }, { "m", row.seconds } });
                // The sets turn into JSON arrays of strings, the form idSet() reads back.
                all[passid] = Value { { "deletedNovels", account.deletedNovels },
                    { "deletedPrinted", account.deletedPrinted }, { "markedRead", account.markedRead },
                    { "history", history } };
            }
            BookData::writeKept(file, all);
        }
    };

    // Ids may stand in the book files as strings or as integers. Both become text here, so 12 and
    // "12" compare equal; anything else, a missing field included, gives an empty string.
    std::string text(const Value& value)
    {
        if (value.is_string())
            return value.get<std::string>();
        if (value.is_number_integer())
            return std::to_string(value.get<long long>());
        return {};
    }

    // Empty pieces are dropped: "12,,15," gives "12" and "15", and an empty string gives no parts
    // at all.
    std::vector<std::string> split(const std::string& joined, char separator)
    {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= joined.size()) {
            auto end = joined.find(separator, start);
            if (end == std::string::npos)
                end = joined.size();
            if (end > start)
                parts.push_back(joined.substr(start, end - start));
            // When no separator was left, `end` is the size, so `start` becomes size + 1 and the
            // loop ends.
            start = end + 1;
        }
        return parts;
    }

    // The sample books of a kind ("novels", "printed"), in id order.
    std::vector<Value> books(const BookData& data, const char* kind)
    {
        std::vector<Value> found;
        for (const auto& folder : sampleBookFolders(data, kind)) {
            // A folder whose info.json cannot be read or holds no object is passed over, and the
            // rest are still listed.
            auto info = data.readJson(folder / "info.json");
            if (!info || !info->is_object())
                continue;
            // A book without its own cover gets the one drawn for it.
            auto link = info->find("image_link");
            // The folder name becomes the file name, as in "novels/12.png", from which the cover
            // route takes "12" and looks the book up. The folder should therefore be named by the
            // book's id or url id; otherwise the cover shows the folder name as its title.
            if (link == info->end() || !link->is_string() || link->get<std::string>().empty())
                (*info)["image_link"] = std::string(kind) + "/" + folder.filename().string() + ".png";
            found.push_back(*info);
        }
        return found;
    }

    // Accepts either of a book's two ids and returns the first match. Novels are searched before
    // printed books and those before the VIP list, so an id used in two kinds finds the earlier
    // one.
    std::optional<Value> findBook(const BookData& data, const std::string& id)
    {
        for (const char* kind : { "novels", "printed", kVipNovels })
            for (const auto& book : books(data, kind))
                if (text(book.value("id", Value())) == id || text(book.value("url_id", Value())) == id)
                    return book;
        return std::nullopt;
    }

    // Percent-escapes in a path, decoded (anything malformed is kept as it is).
    std::string unescaped(const std::string& path)
    {
        std::string out;
        for (std::size_t i = 0; i < path.size(); ++i) {
            // The bound makes sure both digits exist: for "%41" the size is 3 and 0 + 2 < 3 holds,
            // while a trailing "%4" is copied as it is. The casts matter because isxdigit must not
            // be given a negative char.
            if (path[i] == '%' && i + 2 < path.size()
                && std::isxdigit(static_cast<unsigned char>(path[i + 1]))
                && std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
                // Each escape gives one byte, so "%E4%B9%A6" becomes the three UTF-8 bytes of 书.
                // Decoded bytes are not looked at again: "%2541" yields "%41".
                out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += path[i];
            }
        }
        return out;
    }

    // The default is an empty object, so a reply with nothing to tell still carries "data" as {}.
    Answer ok(Value data = Value::object())
    {
        return BookData::jsonAnswer(
            Value { { "status", 1 }, { "code", 0 }, { "message", "" }, { "data", data } });
    }

} // namespace

// Paints back to front: ground, rings, spine, frame, then text. Colour and ring places come from a
// hash and not from a random source, so the same title, author and seed give the same picture on
// each request.
std::string drawCoverPng(const std::string& title, const std::string& author, const std::string& seed)
{
    constexpr int kWidth = 300, kHeight = 420;
    // A 32-bit FNV-1a hash, which counts on unsigned arithmetic wrapping around. The bytes are
    // read as unsigned char so that UTF-8 bytes above 127 are not sign-extended before the XOR.
    unsigned hash = 2166136261u;
    for (unsigned char c : seed + title)
        hash = (hash ^ c) * 16777619u;
    // A muted colour of its own per book.
    const double palettes[][3] = { { 0.55, 0.20, 0.18 }, { 0.16, 0.33, 0.45 }, { 0.20, 0.40, 0.30 },
        { 0.42, 0.28, 0.50 }, { 0.58, 0.42, 0.18 }, { 0.25, 0.27, 0.32 }, { 0.50, 0.22, 0.35 } };
    const double* base = palettes[hash % 7];
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, kWidth, kHeight);
    // Lighter at the top left, darker at the bottom right: a red of 0.55 runs from 0.6875 to
    // 0.385. The largest palette value, 0.58, reaches 0.725, so no channel is clipped at 1.
    cairo_pattern_add_color_stop_rgb(ground, 0, base[0] * 1.25, base[1] * 1.25, base[2] * 1.25);
    cairo_pattern_add_color_stop_rgb(ground, 1, base[0] * 0.7, base[1] * 0.7, base[2] * 0.7);
    cairo_set_source(cr, ground);
    cairo_paint(cr);
    // The context keeps its own reference to the source, so ours can be given up once it is set.
    cairo_pattern_destroy(ground);
    // A few soft rings, placed by the hash, for a little texture.
    for (int i = 0; i < 4; ++i) {
        // Different shifts take different bits of the one hash for each ring. Centres fall inside
        // the 300 by 420 sheet and radii lie between 60 and 149, so rings may run over the edge,
        // where cairo clips them.
        double x = (hash >> (i * 5)) % kWidth, y = (hash >> (i * 7 + 3)) % kHeight,
               r = 60 + (hash >> (i * 3)) % 90;
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
        cairo_set_line_width(cr, 14);
        // Stroking also clears the path; without that the next arc would be joined to this ring by
        // a line.
        cairo_stroke(cr);
    }
    // The spine's shade and a thin gilt frame.
    cairo_pattern_t* spine = cairo_pattern_create_linear(0, 0, 28, 0);
    cairo_pattern_add_color_stop_rgba(spine, 0, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(spine, 1, 0, 0, 0, 0);
    cairo_set_source(cr, spine);
    cairo_rectangle(cr, 0, 0, 28, kHeight);
    cairo_fill(cr);
    cairo_pattern_destroy(spine);
    cairo_set_source_rgba(cr, 0.93, 0.84, 0.6, 0.85);
    cairo_set_line_width(cr, 3);
    // The frame spans x 40 to 276 and y 24 to 396: 24 pixels free on three sides and 40 at the
    // left, clear of the 28-pixel spine. The second frame lies 7 pixels inside it.
    cairo_rectangle(cr, 40, 24, kWidth - 64, kHeight - 48);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 47, 31, kWidth - 78, kHeight - 62);
    cairo_stroke(cr);

    // Draws in whatever colour the context has at the time, so the source must be set before each
    // call.
    auto drawText = [&](const std::string& words, const char* font, double y, double width) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* description = pango_font_description_from_string(font);
        pango_layout_set_font_description(layout, description);
        // Pango measures in its own units, PANGO_SCALE to the pixel, hence the factor.
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        // Chinese titles have no spaces to break at, so lines may break between any two
        // characters.
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        pango_layout_set_text(layout, words.c_str(), -1);
        // With a width of 200 the text box runs from x 56 to 256, 6 pixels right of the sheet's
        // middle to make up for the spine, and stays inside the inner frame.
        cairo_move_to(cr, (kWidth + 12 - width) / 2, y);
        pango_cairo_show_layout(cr, layout);
        // The layout took a copy of the description, so both objects are released here on each
        // call.
        pango_font_description_free(description);
        g_object_unref(layout);
    };
    cairo_set_source_rgb(cr, 0.98, 0.95, 0.88);
    drawText(title, "Noto Serif CJK SC Bold 34", 96, 200);
    cairo_set_source_rgba(cr, 0.98, 0.95, 0.88, 0.8);
    drawText(author, "Noto Sans CJK SC 18", kHeight - 100, 200);
    cairo_destroy(cr);

    std::string png;
    // Cairo hands over the PNG in chunks, which are appended to `png` in turn. The callback is a
    // plain C function pointer and cannot capture, so the string travels through the closure
    // argument.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

void addShelfRoutes(BookData& data)
{
    // Held by the handlers that capture it, so it lives on after this function returns. It is
    // loaded before any route is added, so no request sees it half filled.
    auto state = std::make_shared<ShelfState>();
    state->file = data.keptFile("shelf");
    state->load();
    const BookData* books_ = &data; // the data outlives its routes
    auto passid = [](const RecordedRequest& request) { return BookData::paramText(request, "passid"); };

    data.addRoute("bookShelf.sync", [state, books_, passid](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        auto& account = state->accounts[passid(request)];
        Value yc = Value::array(), ts = Value::array();
        // Taken by value because "is_new" may be overwritten for this account.
        for (auto book : books(*books_, "novels")) {
            std::string urlId = text(book.value("url_id", Value()));
            if (account.deletedNovels.count(urlId))
                continue;
            // Without a mark, "is_new" stays as the book's own file has it.
            if (account.markedRead.count(urlId))
                book["is_new"] = 0;
            yc.push_back(book);
        }
        for (const auto& book : books(*books_, "printed"))
            if (!account.deletedPrinted.count(text(book.value("id", Value()))))
                ts.push_back(book);
        return ok(Value { { "yc", yc }, { "ts", ts } });
    });

    // Takes comma-separated lists, novels by url id and printed books by id. The ids are not
    // checked against the sample books, and no route here takes one out again, so a deleted book
    // stays off the shelf across restarts.
    data.addRoute("bookShelf.delete", [state, passid](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        auto& account = state->accounts[passid(request)];
        for (const auto& id : split(BookData::paramText(request, "url_id"), ','))
            account.deletedNovels.insert(id);
        for (const auto& id : split(BookData::paramText(request, "tushu_id"), ','))
            account.deletedPrinted.insert(id);
        state->save();
        return ok();
    });

    // Takes a single url id, not a list; marking the same book twice changes nothing.
    data.addRoute("favorite.update", [state, passid](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        state->accounts[passid(request)].markedRead.insert(BookData::paramText(request, "url_id"));
        state->save();
        return ok();
    });

    data.addRoute("history.upload", [state, passid](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        auto& history = state->accounts[passid(request)].history;
        // Records are joined by "|" and their fields by "-": "12-3-500|15-1-900" holds two
        // records, each of book, chapter and time.
        for (const auto& item : split(BookData::paramText(request, "history"), '|')) {
            auto fields = split(item, '-');
            // Since split() drops empty pieces, a record with a blank field, such as "12--500",
            // counts two fields and is refused.
            if (fields.size() != 3)
                return BookData::failure(400, "记录格式错误");
            HistoryRow row { fields[0], fields[1], std::atoll(fields[2].c_str()) };
            // The row uploaded last replaces the book's earlier one whatever their times, and
            // moves to the end.
            std::erase_if(history, [&](const HistoryRow& r) { return r.bookId == row.bookId; });
            history.push_back(row);
        }
        state->save();
        return ok();
    });

    // A book that is no longer among the samples still gets a row, with its id as the title and an
    // empty url id.
    auto rowValue = [books_](const HistoryRow& row) {
        auto book = findBook(*books_, row.bookId);
        Value title = book ? book->value("title", Value(row.bookId)) : Value(row.bookId);
        std::string urlId = book ? text(book->value("url_id", Value())) : std::string();
        return Value { { "b", row.bookId }, { "c", row.chapterId }, { "m", row.seconds }, { "title", title },
            { "url_id", urlId } };
    };

    data.addRoute("history.download", [state, passid, rowValue](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // A copy, because the sorting below must not disturb the stored upload order.
        auto history = state->accounts[passid(request)].history;
        // Newest reading first, whatever order the records were uploaded in
        // (an app uploads its pending records in the order its store keeps them).
        std::reverse(history.begin(), history.end());
        // The sort is stable and follows a reversal, so among rows with equal times the one
        // uploaded last comes first.
        std::stable_sort(history.begin(), history.end(),
            [](const HistoryRow& a, const HistoryRow& b) { return a.seconds > b.seconds; });
        // A missing or non-numeric page reads as 0 and is raised to 1, as is a negative one.
        long page = std::max(1L, std::atol(request.queryValue("p").c_str()));
        // Rounds up: 41 rows make (41 + 19) / 20 = 3 pages. An empty history has 0 pages.
        long pages = static_cast<long>((history.size() + kHistoryPageSize - 1) / kHistoryPageSize);
        Value rows = Value::array();
        // Page 2 starts at row 20 and stops after row 39; a page past the end gives an empty list,
        // not an error. Only the rows sent are looked up in the book folders.
        for (std::size_t i = static_cast<std::size_t>((page - 1) * kHistoryPageSize);
             i < history.size() && rows.size() < static_cast<std::size_t>(kHistoryPageSize); ++i)
            rows.push_back(rowValue(history[i]));
        return BookData::jsonAnswer(Value {
            { "status", 1 }, { "code", 0 }, { "message", "" }, { "data", rows }, { "totalPage", pages } });
    });

    // Answers the account's row for one book, or a 404 failure when the book was never uploaded or
    // the history has been cleared.
    data.addRoute("history.diff", [state, passid, rowValue](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        std::string bookId = BookData::paramText(request, "bookId");
        for (const auto& row : state->accounts[passid(request)].history)
            if (row.bookId == bookId)
                return ok(rowValue(row));
        return BookData::failure(404, "暂无记录");
    });

    // Only the history goes; deleted books and read marks stay.
    data.addRoute("history.clear", [state, passid](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        state->accounts[passid(request)].history.clear();
        state->save();
        return ok();
    });

    data.addPathPrefix(kCoverPrefix, [books_](const RecordedRequest& request) {
        // Decoded before it is split, so an escaped slash separates the kind from the file name
        // just like a plain one.
        std::string name = unescaped(request.path.substr(std::string(kCoverPrefix).size()));
        // "<kind>/<id>.png" for sample books; any other name draws a cover from itself.
        auto slash = name.rfind('/');
        std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        // Cuts at the first dot: "novels/12.png" gives "12.png" and then "12". The kind is not
        // used, as findBook() searches all of them.
        std::string id = file.substr(0, file.find('.'));
        std::string title = id, author;
        if (auto book = findBook(*books_, id)) {
            title = text(book->value("title", Value()));
            author = text(book->value("author", Value()));
        }
        if (title.empty())
            return Answer { 404, "text/plain", "Not Found" };
        // The id goes into the hash as the seed, so two books with the same title can still differ
        // in colour.
        return Answer { 200, "image/png", drawCoverPng(title, author, id) };
    });
}

} // namespace bookservice
