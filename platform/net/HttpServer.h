// HttpServer is the app's embedded web server (libmicrohttpd): it listens on
// one address, runs every client connection on a thread of its own, and hands
// each request to a new HttpConnection from the factory. Bodies stream through
// in chunks; a body larger than the request limit is refused with 413: at
// once when its length says so, else once it passes the limit (the rest is
// read and dropped, up to as much again, so the client hears the answer).
// Stopping waits for every connection thread to finish.
#pragma once

#include "platform/net/HttpConnection.h"
#include "platform/net/ServiceAnnouncer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct MHD_Daemon;
struct MHD_Connection;

namespace net {

class HttpServer {
public:
    struct Options {
        std::string address = "127.0.0.1"; // numeric IPv4 or IPv6
        std::uint16_t port = 0; // 0 picks a free one
        std::filesystem::path documentRoot;
        unsigned idleTimeoutSeconds = 60;
        std::uint64_t maxRequestBytes = 200ull * 1024 * 1024;
        unsigned connectionLimit = 64;
        std::size_t connectionMemoryBytes = 256 * 1024; // read buffer per connection
        // A DNS-SD type such as "_http._tcp." to announce the server with; empty for none.
        std::string serviceType;
        std::string serviceName;
        std::string interfaceName; // the interface to announce on
    };
    using ConnectionFactory = std::function<std::unique_ptr<HttpConnection>()>;

    HttpServer(Options options, ConnectionFactory factory);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // False (and logged) when the address is not numeric or cannot be bound.
    [[nodiscard]] bool start();
    void stop();
    bool isRunning() const { return m_daemon != nullptr; }
    // The port listened on, once started.
    std::uint16_t port() const { return m_port; }
    const Options& options() const { return m_options; }

private:
    struct Request;
    struct Callbacks; // libmicrohttpd's callbacks, in the source file
    friend struct Callbacks;
    bool handle(::MHD_Connection* connection, Request& request, const char* url, const char* method,
        const char* uploadData, std::size_t* uploadDataSize);

    Options m_options;
    ConnectionFactory m_factory;
    MHD_Daemon* m_daemon = nullptr;
    std::uint16_t m_port = 0;
    std::unique_ptr<ServiceAnnouncer> m_announcer;
};

} // namespace net
