#pragma once

// BookData answers the book-service routes from a data folder:
//   novels/<id>/info.json, novels/<id>/catalog.json, novels/<id>/chapters/<chapter id>.txt,
//   novels/<id>/package.zip, and the same under printed/ for printed books;
//   replies/<c>.<a>.json for any other route; files/ served as they are.
// Ids and file names from requests never leave the data folder.

#include "platform/foundation/Value.h"
#include "tools/bookservice/RecordedRequest.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bookservice {

struct Answer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Extra response headers (a captcha's Set-Cookie).
    std::vector<std::pair<std::string, std::string>> headers = {};
};

// Answers a request a route table entry took; runs on the server's threads,
// so a handler with state of its own locks it.
using RouteHandler = std::function<Answer(const RecordedRequest&)>;

class BookData {
public:
    explicit BookData(std::filesystem::path folder);

    Answer answer(const RecordedRequest& request) const;

    // Routes answered before the data folder: "<c>.<a>", or a path prefix
    // ("/store/") for requests that are not index.php calls. A later entry
    // for the same route replaces the earlier one. Add them before start().
    void addRoute(const std::string& route, RouteHandler handler);
    void addPathPrefix(const std::string& prefix, RouteHandler handler);

    const std::filesystem::path& folder() const { return m_folder; }
    // Where routes that keep state (balances, purchases) keep it; empty: in memory only.
    const std::filesystem::path& stateFile() const { return m_stateFile; }
    void setStateFile(std::filesystem::path file) { m_stateFile = std::move(file); }
    // The file beside the state file that keeps one area's state ("<state>-<name>.json");
    // empty without a state file.
    std::filesystem::path keptFile(const char* name) const;
    // A kept file's object (an empty one when it is missing or unreadable), and
    // writing it whole; an empty path reads nothing and writes nothing.
    static foundation::Value readKept(const std::filesystem::path& file);
    static void writeKept(const std::filesystem::path& file, const foundation::Value& state);
    std::optional<foundation::Value> readJson(const std::filesystem::path& file) const;
    std::optional<std::string> readFile(const std::filesystem::path& file) const;
    // The file under the folder, or nothing when the name would leave it.
    std::optional<std::filesystem::path> inside(const std::filesystem::path& relative) const;
    // A string or integer member of an object, else "".
    static std::string fieldText(const foundation::Value& object, const char* key);
    // fieldText of the request's decoded "param".
    static std::string paramText(const RecordedRequest& request, const char* key);
    // Whether "param" names a user who logged in: a pass id other than 0, and
    // not an automatic account.
    static bool loggedIn(const RecordedRequest& request);
    static Answer jsonAnswer(const foundation::Value& value);
    // {"status":0,"code":code,"message":message}
    static Answer failure(int code, const std::string& message);
    // The page "<folder>/<name>.html", filled with `values`, inside the store's
    // layout, with "title" and "page" set; 404 when either file is missing.
    Answer layoutPage(
        const char* folder, const char* name, const std::string& title, foundation::Value values) const;

private:
    Answer shelf() const;
    // A book's info.json or catalog.json as the data of a reply.
    Answer bookJson(const char* kind, const std::string& id, const char* fileName) const;
    Answer chapterText(const char* kind, const std::string& id, const std::string& chapterId) const;
    Answer package(const char* kind, const std::string& id) const;
    Answer file(const std::string& path) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_stateFile;
    std::map<std::string, RouteHandler> m_routes;
    std::map<std::string, RouteHandler> m_prefixes;
};

} // namespace bookservice
