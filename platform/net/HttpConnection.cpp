/*
 * Builds the default reply to a request by turning its path into an open file. The path is cut
 * into components and every one is checked by name before the disk is touched; then the walk goes
 * down one directory descriptor at a time. Each failure on the way gives the same 404, whether the
 * name was refused or absent. The result carries a descriptor and a size, not the bytes.
 */
#include "platform/net/HttpConnection.h"

#include "platform/foundation/Unicode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace net {

namespace {

    constexpr const char* kIndexName = "index.htm";

    // Plain names only: no hidden files, no climbing, no separators.
    bool isServableComponent(std::string_view name)
    {
        // A slash cannot occur here, since the caller splits at it; a NUL would cut the name short
        // once it is passed on as a C string.
        return !name.empty() && name.front() != '.' && name.find('\\') == std::string_view::npos
            && name.find('\0') == std::string_view::npos;
    }

} // namespace

HttpServerResponse HttpServerResponse::empty(int status)
{
    HttpServerResponse response;
    response.status = status;
    return response;
}

HttpServerResponse HttpServerResponse::text(int status, std::string body)
{
    HttpServerResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = std::move(body);
    return response;
}

// The first of several headers with the same name wins.
std::optional<std::string> HttpConnection::headerValue(std::string_view name) const
{
    for (const auto& [key, value] : m_headers) {
        if (foundation::Unicode::equalsIgnoringAsciiCase(key, name))
            return value;
    }
    return std::nullopt;
}

std::string HttpConnection::pathWithQuery() const
{
    std::string text = m_path;
    for (std::size_t i = 0; i < m_arguments.size(); ++i)
        text += (i == 0 ? "?" : "&") + m_arguments[i].first + "=" + m_arguments[i].second;
    return text;
}

bool HttpConnection::supportsMethod(const std::string& method, const std::string&)
{
    return method == "GET" || method == "HEAD";
}

bool HttpConnection::expectsRequestBodyFromMethod(const std::string&, const std::string&) { return false; }

HttpServerResponse HttpConnection::responseForMethod(const std::string& method, const std::string& path)
{
    if (method != "GET" && method != "HEAD")
        return HttpServerResponse::text(405, "Method Not Allowed");
    return fileResponse(path);
}

HttpServerResponse HttpConnection::fileResponse(const std::string& path) const
{
    auto notFound = HttpServerResponse::text(404, "Not Found");
    if (path.empty() || path.front() != '/' || m_documentRoot.empty())
        return notFound;
    std::vector<std::string> components;
    std::size_t start = 1;
    // The bound includes path.size(), so a trailing slash yields an empty last component: "/a/"
    // gives "a" and "", and the empty one ends in a 404.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // Just the bare "/" gets the index name; a directory further down does not.
    if (components.size() == 1 && components.front().empty())
        components.front() = kIndexName;
    for (const auto& component : components) {
        if (!isServableComponent(component))
            return notFound;
    }
    int directory = ::open(m_documentRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each open is relative to the directory before it, and O_NOFOLLOW fails on a link. A failed
    // open leaves -1, which ends the loop.
    for (std::size_t i = 0; directory >= 0 && i + 1 < components.size(); ++i) {
        int next
            = ::openat(directory, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(directory);
        directory = next;
    }
    if (directory < 0)
        return notFound;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type check below
    // then turns it away.
    int fd = ::openat(directory, components.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(directory);
    struct stat status { };
    if (fd < 0)
        return notFound;
    // Asking the descriptor, not the path, ties the type and size to the very file that is sent.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return notFound;
    }
    HttpServerResponse response;
    response.fd = fd;
    response.fileSize = static_cast<std::uint64_t>(status.st_size);
    response.contentType = contentTypeForName(components.back());
    return response;
}

std::string HttpConnection::contentTypeForName(const std::string& name)
{
    static const std::pair<const char*, const char*> types[] = {
        { ".htm", "text/html; charset=utf-8" },
        { ".html", "text/html; charset=utf-8" },
        { ".css", "text/css; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" },
        { ".png", "image/png" },
        { ".svg", "image/svg+xml" },
        { ".ico", "image/x-icon" },
    };
    for (const auto& [extension, type] : types) {
        std::string_view suffix(extension);
        // The whole tail is compared, so "a.html" does not match ".htm".
        if (name.size() > suffix.size()
            && foundation::Unicode::equalsIgnoringAsciiCase(
                std::string_view(name).substr(name.size() - suffix.size()), suffix))
            return type;
    }
    return "application/octet-stream";
}

} // namespace net
