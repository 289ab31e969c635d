// HttpConnection handles one request to the embedded HttpServer: the server
// makes one per request, on the connection's own thread, and calls it there
// in order (headers, body chunks, end of body, response, end of request). The
// default handling serves GET and HEAD from the document root: only regular
// files inside it, never a listing, a hidden name or a link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace net {

struct HttpServerResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    int fd = -1; // when set, the body is this open file (the response closes it)
    std::uint64_t fileSize = 0;

    static HttpServerResponse empty(int status = 200);
    static HttpServerResponse text(int status, std::string body);
};

class HttpConnection {
public:
    using Arguments = std::vector<std::pair<std::string, std::string>>;

    virtual ~HttpConnection() = default;

    // Set by the server before the first call.
    const std::string& method() const { return m_method; }
    // The decoded path without the query, e.g. "/".
    const std::string& path() const { return m_path; }
    // The decoded query arguments in order.
    const Arguments& arguments() const { return m_arguments; }
    std::optional<std::string> headerValue(std::string_view name) const;
    const std::filesystem::path& documentRoot() const { return m_documentRoot; }
    // The largest body the server accepts for one request.
    std::uint64_t maxRequestBytes() const { return m_maxRequestBytes; }
    // "/" plus "?k=v&..." when there are arguments, as the client asked it.
    std::string pathWithQuery() const;

    virtual bool supportsMethod(const std::string& method, const std::string& path);
    virtual bool expectsRequestBodyFromMethod(const std::string& method, const std::string& path);
    // Size is the Content-Length, or nothing for a chunked body.
    virtual void prepareForBodyWithSize(std::optional<std::uint64_t> size) { (void)size; }
    virtual void processBodyData(std::span<const char> data) { (void)data; }
    // The whole body has arrived.
    virtual void finishBody() { }
    // A body without a length passed the server's limit: no more of it comes,
    // finishBody is not called, and the server answers 413 itself.
    virtual void bodyRefused() { }
    virtual HttpServerResponse responseForMethod(const std::string& method, const std::string& path);
    // The request is over: answered (true), or cut off, timed out or refused.
    virtual void requestDidEnd(bool completed) { (void)completed; }

    // A regular file under the document root named by a request path, or 404.
    HttpServerResponse fileResponse(const std::string& path) const;
    static std::string contentTypeForName(const std::string& name);

private:
    friend class HttpServer;
    std::string m_method;
    std::string m_path;
    Arguments m_arguments;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::filesystem::path m_documentRoot;
    std::uint64_t m_maxRequestBytes = 0;
};

} // namespace net
