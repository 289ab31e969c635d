/*
 * Bridges libmicrohttpd's C callbacks to HttpConnection handlers. The library calls access several
 * times for one request: first with the headers alone, then with each piece of the body, and last
 * with a size of zero; handle tells these calls apart by the state kept in Request. The completed
 * callback ends the request and frees that state. Handlers run on connection threads, so the
 * factory can be called from several threads at once and must allow for it.
 */
#include "platform/net/HttpServer.h"

#include "platform/foundation/Log.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace net {

using foundation::Log;

// Lives from the first access call to the completed callback, held by the library through the
// request context pointer.
struct HttpServer::Request {
    std::unique_ptr<HttpConnection> connection;
    // Set once a reply has been chosen; later calls for the request then just discard data.
    bool answered = false;
    bool refused = false; // the body passed the limit: the rest is dropped, then 413
    std::uint64_t received = 0;
};

namespace {

    // Takes over the response, including its descriptor: the library closes it with the reply, or
    // this function does when no reply could be made.
    void queueResponse(MHD_Connection* connection, HttpServerResponse response)
    {
        MHD_Response* reply = nullptr;
        if (response.fd >= 0)
            reply = MHD_create_response_from_fd64(response.fileSize, response.fd);
        else
            reply = MHD_create_response_from_buffer(
                response.body.size(), response.body.data(), MHD_RESPMEM_MUST_COPY);
        if (!reply) {
            if (response.fd >= 0)
                ::close(response.fd);
            return;
        }
        if (!response.contentType.empty())
            MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
        MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
        // This drops just our reference; a queued reply is kept by the library until it has been
        // sent.
        MHD_destroy_response(reply);
    }

    MHD_Result collect(void* cls, MHD_ValueKind, const char* key, const char* value)
    {
        auto* pairs = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
        pairs->emplace_back(key ? key : "", value ? value : "");
        return MHD_YES;
    }

    void logLibraryMessage(void*, const char* format, va_list arguments)
    {
        // A message longer than 511 characters is cut.
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        std::string text(line);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        Log::info("HTTP server: " + text);
    }

    std::optional<std::uint64_t> parseLength(const std::optional<std::string>& text)
    {
        if (!text)
            return std::nullopt;
        std::uint64_t value = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must be digits that fit 64 bits: "12a", "-5" and an empty text all count
        // as no length.
        if (error != std::errc() || end != text->data() + text->size())
            return std::nullopt;
        return value;
    }

} // namespace

struct HttpServer::Callbacks {
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
        const char*, const char* uploadData, std::size_t* uploadDataSize, void** requestContext)
    {
        auto& server = *static_cast<HttpServer*>(cls);
        auto* request = static_cast<Request*>(*requestContext);
        if (!request) {
            request = new Request;
            *requestContext = request;
        }
        return server.handle(connection, *request, url, method, uploadData, uploadDataSize) ? MHD_YES
                                                                                            : MHD_NO;
    }

    static void completed(
        void*, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode termination)
    {
        auto* request = static_cast<Request*>(*requestContext);
        *requestContext = nullptr;
        // The context is still null when the request ended before access was first called.
        if (!request)
            return;
        // There is no handler when the factory returned none. A handler refused by length or
        // method is still told of the end, though it saw no body call.
        if (request->connection)
            request->connection->requestDidEnd(termination == MHD_REQUEST_TERMINATED_COMPLETED_OK);
        delete request;
    }
};

HttpServer::HttpServer(Options options, ConnectionFactory factory)
    : m_options(std::move(options))
    , m_factory(std::move(factory))
{
}

// The callbacks hold a raw pointer to this object, so the threads must be gone before its members
// are.
HttpServer::~HttpServer() { stop(); }

bool HttpServer::start()
{
    // A second start while running changes nothing and counts as success.
    if (m_daemon)
        return true;
    sockaddr_storage address {};
    // With a thread for each connection, a handler that blocks holds up its own client and not the
    // others.
    unsigned flags
        = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL | MHD_USE_ERROR_LOG;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, m_options.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(m_options.port);
    } else if (inet_pton(AF_INET6, m_options.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(m_options.port);
        flags |= MHD_USE_IPv6;
    } else {
        Log::warning("HTTP server: not a numeric address: " + m_options.address);
        return false;
    }
    // The logger goes first, so the library reports even its option errors through it.
    m_daemon = MHD_start_daemon(flags, m_options.port, nullptr, nullptr, &Callbacks::access, this,
        MHD_OPTION_EXTERNAL_LOGGER, &logLibraryMessage, nullptr, MHD_OPTION_SOCK_ADDR,
        reinterpret_cast<sockaddr*>(&address), MHD_OPTION_CONNECTION_TIMEOUT, m_options.idleTimeoutSeconds,
        MHD_OPTION_CONNECTION_LIMIT, m_options.connectionLimit, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        m_options.connectionMemoryBytes, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, this,
        MHD_OPTION_END);
    if (!m_daemon) {
        Log::warning(
            "HTTP server: could not listen on " + m_options.address + ":" + std::to_string(m_options.port));
        return false;
    }
    // With port 0 the system picks the port, so the real one has to be asked for before it is
    // logged and announced.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : m_options.port;
    Log::info("HTTP server: listening on " + m_options.address + ":" + std::to_string(m_port));
    if (!m_options.serviceType.empty())
        m_announcer = ServiceAnnouncer::announce(
            m_options.serviceName, m_options.serviceType, m_port, m_options.address, m_options.interfaceName);
    return true;
}

void HttpServer::stop()
{
    // The announcer goes first, while the port is still open.
    m_announcer.reset();
    if (!m_daemon)
        return;
    // This joins the connection threads, so calling stop from inside a handler would wait for
    // itself.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_port = 0;
}

// Returning false makes the library close the connection without a reply; true means go on,
// whether or not a reply was queued.
bool HttpServer::handle(MHD_Connection* connection, Request& request, const char* url, const char* method,
    const char* uploadData, std::size_t* uploadDataSize)
{
    if (request.answered) {
        *uploadDataSize = 0; // a body nobody wants: drop it
        return true;
    }
    if (!request.connection) {
        request.connection = m_factory();
        if (!request.connection)
            return false;
        auto& handler = *request.connection;
        handler.m_method = method;
        handler.m_path = url;
        handler.m_documentRoot = m_options.documentRoot;
        handler.m_maxRequestBytes = m_options.maxRequestBytes;
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collect, &handler.m_arguments);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &collect, &handler.m_headers);
        // Needs m_headers filled by the line above, as headerValue searches it.
        auto length = parseLength(handler.headerValue(MHD_HTTP_HEADER_CONTENT_LENGTH));
        if (length && *length > m_options.maxRequestBytes) {
            request.answered = true;
            Log::info("HTTP server: refused a body of " + std::to_string(*length) + " bytes");
            queueResponse(connection, HttpServerResponse::text(413, "Payload Too Large"));
            return true;
        }
        if (!handler.supportsMethod(handler.m_method, handler.m_path)) {
            request.answered = true;
            queueResponse(connection, HttpServerResponse::text(405, "Method Not Allowed"));
            return true;
        }
        if (handler.expectsRequestBodyFromMethod(handler.m_method, handler.m_path)) {
            // No reply is queued yet: the body pieces and the closing call come in later calls.
            handler.prepareForBodyWithSize(length);
            return true;
        }
        request.answered = true;
        queueResponse(connection, handler.responseForMethod(handler.m_method, handler.m_path));
        return true;
    }
    auto& handler = *request.connection;
    if (*uploadDataSize > 0) {
        // Writing zero back tells the library that the whole piece was consumed; anything left
        // would be offered again.
        const std::size_t size = std::exchange(*uploadDataSize, 0);
        request.received += size;
        if (!request.refused && request.received > m_options.maxRequestBytes) {
            // A body without a length passed the limit: the handler lets go of
            // what it kept now. The library can answer only once the body has
            // been read, so the rest is read and dropped; a body that goes on
            // past twice the limit loses its connection instead.
            request.refused = true;
            Log::info("HTTP server: refused a body that passed the limit");
            handler.bodyRefused();
        }
        if (request.refused) {
            // Subtracting avoids doubling the limit, which could overflow, and cannot wrap, since
            // a refused body is already past the limit. With a limit of 100, 200 bytes are still
            // read and 201 end the connection.
            if (request.received - m_options.maxRequestBytes > m_options.maxRequestBytes) {
                Log::info("HTTP server: dropped a connection whose body went on past the limit");
                return false;
            }
            return true;
        }
        handler.processBodyData({ uploadData, size });
        return true;
    }
    // A size of zero on a later call means the body has ended, so a reply can be queued now.
    if (request.refused) {
        request.answered = true;
        queueResponse(connection, HttpServerResponse::text(413, "Payload Too Large"));
        return true;
    }
    // The handler sees the end of the body before it is asked for the response, so it can finish
    // its work on the data first.
    handler.finishBody();
    request.answered = true;
    queueResponse(connection, handler.responseForMethod(handler.m_method, handler.m_path));
    return true;
}

} // namespace net
