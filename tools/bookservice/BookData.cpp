/*
 * Turns a request into an answer by trying registered handlers first, then the data folder's books
 * and files, then a canned reply, and last an empty success. answer() picks the branch and the
 * helpers read the disk anew each time, so an edited data file shows on the next request. Names
 * taken from requests pass inside() or isPlainName() before they are used in a path. The route
 * maps are read without a lock, so they must be filled before requests arrive.
 */
#include "tools/bookservice/BookData.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "tools/bookservice/PageTemplate.h"
#include "tools/bookservice/SampleBooks.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bookservice {

namespace {

    using foundation::Value;

    Answer notFound() { return Answer { 404, "text/html", "<html><body>not found</body></html>" }; }

    // Tells whether a name is a single path component. A NUL is refused because system calls would
    // end the path there, and a backslash because it separates folders on some platforms.
    bool isPlainName(const std::string& name)
    {
        if (name.empty() || name == "." || name == "..")
            return false;
        return name.find('/') == std::string::npos && name.find('\\') == std::string::npos
            && name.find('\0') == std::string::npos;
    }

} // namespace

BookData::BookData(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

// A state file "run/books.json" and the name "coins" give "run/books-coins.json".
std::filesystem::path BookData::keptFile(const char* name) const
{
    if (m_stateFile.empty())
        return {};
    return m_stateFile.parent_path() / (m_stateFile.stem().string() + "-" + name + ".json");
}

// Parsing is told not to throw, so broken JSON comes back as a discarded value. That, an array or
// a missing file all end as an empty object, which callers can index by key straight away.
Value BookData::readKept(const std::filesystem::path& file)
{
    auto text = file.empty() ? std::nullopt : foundation::AtomicFile::read(file);
    Value saved = text ? Value::parse(*text, nullptr, false) : Value();
    return saved.is_object() ? saved : Value::object();
}

// A failed write is only logged; the caller is not told and goes on with the state it has in
// memory.
void BookData::writeKept(const std::filesystem::path& file, const Value& state)
{
    if (!file.empty() && !foundation::AtomicFile::write(file, state.dump(1)))
        foundation::Log::error("bookservice: cannot write " + file.filename().string());
}

Answer BookData::jsonAnswer(const Value& value)
{
    // A data file that is not UTF-8 must not take the handler down.
    return Answer { 200, "application/json", value.dump(-1, ' ', false, Value::error_handler_t::replace) };
}

// The HTTP status stays 200; the error shows only in the body's "status" of 0.
Answer BookData::failure(int code, const std::string& message)
{
    return jsonAnswer(Value { { "status", 0 }, { "code", code }, { "message", message } });
}

// Takes values by copy because it adds members to it. It must be an object or null, as it is
// indexed by name.
Answer BookData::layoutPage(
    const char* folder, const char* name, const std::string& title, Value values) const
{
    auto read = [&](const std::filesystem::path& file) {
        auto path = inside(file);
        return path ? readFile(*path) : std::nullopt;
    };
    auto layout = read("store/layout.html");
    auto body = read(std::filesystem::path(folder) / (std::string(name) + ".html"));
    if (!layout || !body)
        return Answer { 404, "text/html", "<html><body>not found</body></html>" };
    values["title"] = title;
    values["page"] = name;
    // The body is rendered first because the layout receives the finished text as its "body"
    // value. Title and page are set before that, so both templates see them and they replace the
    // caller's members of the same names.
    values["body"] = PageTemplate::render(*body, values);
    return Answer { 200, "text/html; charset=utf-8", PageTemplate::render(*layout, values) };
}

void BookData::addRoute(const std::string& route, RouteHandler handler)
{
    m_routes[route] = std::move(handler);
}

void BookData::addPathPrefix(const std::string& prefix, RouteHandler handler)
{
    m_prefixes[prefix] = std::move(handler);
}

// Checks each component, so one ".." anywhere refuses the whole path. An absolute id replaces
// whatever it is joined to, but then the first component is the root "/", which is refused too.
std::optional<std::filesystem::path> BookData::inside(const std::filesystem::path& relative) const
{
    for (const auto& part : relative) {
        if (!isPlainName(part.string()))
            return std::nullopt;
    }
    return m_folder / relative;
}

// Binary mode keeps zip bytes unchanged. An empty file gives an empty string, while nothing is
// returned only when the file cannot be opened.
std::optional<std::string> BookData::readFile(const std::filesystem::path& file) const
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

// A missing file and malformed JSON give the same empty result, so callers treat both as no data.
std::optional<Value> BookData::readJson(const std::filesystem::path& file) const
{
    auto text = readFile(file);
    if (!text)
        return std::nullopt;
    Value value = Value::parse(*text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::string BookData::fieldText(const Value& object, const char* key)
{
    // The key is checked first because indexing a const object by a key it lacks is undefined.
    if (!object.is_object() || !object.contains(key))
        return {};
    const Value& value = object[key];
    if (value.is_string())
        return value.get<std::string>();
    // Lets a client send an id as 12 or "12" alike. Fractions, booleans and null read as "".
    if (value.is_number_integer())
        return std::to_string(value.get<long long>());
    return {};
}

std::string BookData::paramText(const RecordedRequest& request, const char* key)
{
    return fieldText(request.param, key);
}

bool BookData::loggedIn(const RecordedRequest& request)
{
    const std::string passid = paramText(request, "passid");
    return !passid.empty() && passid != "0" && paramText(request, "is_auto_register") != "1";
}

// Builds the list from the folders themselves; a book without a readable info.json is skipped.
Answer BookData::shelf() const
{
    Value data { { "yc", Value::array() }, { "ts", Value::array() } };
    const std::pair<const char*, const char*> kinds[] = { { "novels", "yc" }, { "printed", "ts" } };
    for (const auto& [kind, key] : kinds) {
        // With an error code the iterator does not throw on a missing folder but starts at its
        // end, leaving that list empty.
        std::error_code error;
        std::vector<std::filesystem::path> books;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder / kind, error))
            books.push_back(entry.path());
        // Directory order is unspecified, so sorting keeps replies repeatable. Paths compare as
        // text: "10" comes before "9".
        std::sort(books.begin(), books.end());
        for (const auto& book : books) {
            if (auto info = readJson(book / "info.json"))
                data[key].push_back(*info);
        }
    }
    return jsonAnswer(Value { { "status", 1 }, { "data", data } });
}

Answer BookData::bookJson(const char* kind, const std::string& id, const char* fileName) const
{
    auto file = inside(std::filesystem::path(kind) / id / fileName);
    auto data = file ? readJson(*file) : std::nullopt;
    if (!data)
        return failure(404, "书籍不存在");
    return jsonAnswer(Value { { "status", 1 }, { "data", *data } });
}

Answer BookData::chapterText(const char* kind, const std::string& id, const std::string& chapterId) const
{
    auto file = inside(std::filesystem::path(kind) / id / "chapters" / (chapterId + ".txt"));
    auto text = file ? readFile(*file) : std::nullopt;
    if (!text)
        return failure(404, "章节不存在");
    // The two kinds differ in shape: printed books nest content and currency under "data", novels
    // have them at the top level.
    if (std::string(kind) == "printed")
        return jsonAnswer(
            Value { { "status", 1 }, { "data", { { "content", *text }, { "currency", 100 } } } });
    return jsonAnswer(
        Value { { "status", 1 }, { "content", *text }, { "currency", 100 }, { "message", "" } });
}

// A missing package is a real HTTP 404, unlike the JSON failures of the other book routes, as the
// reply is otherwise raw zip bytes.
Answer BookData::package(const char* kind, const std::string& id) const
{
    auto file = inside(std::filesystem::path(kind) / id / "package.zip");
    auto bytes = file ? readFile(*file) : std::nullopt;
    if (!bytes)
        return notFound();
    return Answer { 200, "application/zip", *bytes };
}

Answer BookData::file(const std::string& path) const
{
    std::filesystem::path relative;
    // Drops the leading "/", which inside() would refuse: "/files/a.zip" becomes "files/a.zip"
    // under the data folder. A trailing slash leaves an empty last component, which is refused.
    for (const auto& part : std::filesystem::path(path).relative_path())
        relative /= part;
    auto resolved = inside(relative);
    auto bytes = resolved ? readFile(*resolved) : std::nullopt;
    if (!bytes)
        return notFound();
    const bool zip = resolved->extension() == ".zip";
    return Answer { 200, zip ? "application/zip" : "application/octet-stream", *bytes };
}

Answer BookData::answer(const RecordedRequest& request) const
{
    const std::string route = request.c + "." + request.a;
    if (!request.c.empty()) {
        if (auto found = m_routes.find(route); found != m_routes.end())
            return found->second(request);
    } else {
        // Walks the sorted map backwards so that a longer prefix is tried before a shorter one it
        // starts with: "/store/pay/" before "/store/".
        for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it) {
            if (request.path.rfind(it->first, 0) == 0)
                return it->second(request);
        }
    }
    if (request.path.rfind("/files/", 0) == 0)
        return file(request.path);
    const std::string bookId = paramText(request, "book_id");
    const std::string printedId = paramText(request, "id");
    // A book of the VIP free list is read like any other novel.
    const auto vipFolder = inside(std::filesystem::path(kVipNovels) / bookId);
    // An id that inside() refuses falls back to "novels" here and is refused again by the helper
    // that builds the file's path. An empty id must not match the VIP folder itself.
    const char* novels
        = !bookId.empty() && vipFolder && std::filesystem::is_directory(*vipFolder) ? kVipNovels : "novels";
    if (route == "bookShelf.sync")
        return shelf();
    if (route == "book.getInfo")
        return bookJson(novels, bookId, "info.json");
    if (route == "tushu.info")
        return bookJson("printed", printedId, "info.json");
    if (route == "book.getChapter")
        return bookJson(novels, bookId, "catalog.json");
    if (route == "tushu.chapter")
        return bookJson("printed", printedId, "catalog.json");
    if (route == "book.getChapterContent")
        return chapterText(novels, bookId, paramText(request, "chapter_id"));
    if (route == "tushu.content")
        return chapterText("printed", printedId, paramText(request, "chapterId"));
    if (route == "book.getChapterPackage" || route == "book.getBatchChapterDownload")
        return package(novels, bookId);
    if (route == "tushu.package")
        return package("printed", printedId);
    // Both parts go into a file name, so both are checked. An empty action is allowed and leaves
    // its dot: c "user" alone looks for "user..json".
    if (isPlainName(request.c) && (request.a.empty() || isPlainName(request.a))) {
        if (auto canned = readJson(m_folder / "replies" / (route + ".json")))
            return jsonAnswer(*canned);
    }
    // An unknown route, or a canned file that is missing or malformed, is answered as a success
    // with empty data rather than an error.
    return jsonAnswer(
        Value { { "status", 1 }, { "code", 0 }, { "message", "" }, { "data", Value::object() } });
}

} // namespace bookservice
