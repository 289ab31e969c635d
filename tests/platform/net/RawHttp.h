// A bare HTTP/1.1 client on a TCP socket, for tests that must send what no
// well-behaved client sends: cut-off bodies, odd headers, one byte at a time.
#pragma once

#include "tests/support/Guards.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rawhttp {

// A TCP socket listening on a free loopback port; `port` is 0 when none could be had.
inline int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 16) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return fd;
}

class Socket {
public:
    explicit Socket(std::uint16_t port, const char* address = "127.0.0.1")
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, address, &target.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Socket() { close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connected() const { return m_fd >= 0; }
    bool send(std::string_view bytes)
    {
        while (!bytes.empty() && m_fd >= 0) {
            ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return bytes.empty();
    }
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Everything the server sends until it closes; the guard (`seconds` at
    // scale 1) only keeps a broken test from hanging.
    std::string readAll(double seconds = 20)
    {
        std::string reply;
        const auto end = testsupport::guardDeadline(seconds);
        while (m_fd >= 0 && std::chrono::steady_clock::now() < end) {
            pollfd entry { m_fd, POLLIN, 0 };
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[4096];
            ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        return reply;
    }

private:
    int m_fd = -1;
};

// The status code of a raw reply, or 0 when there is none.
inline int status(const std::string& reply)
{
    if (reply.size() < 12 || reply.compare(0, 5, "HTTP/") != 0)
        return 0;
    return std::stoi(reply.substr(9, 3));
}

inline std::string reply(std::uint16_t port, std::string_view request)
{
    Socket socket(port);
    socket.send(request);
    return socket.readAll();
}

using Part = std::pair<std::string, std::string>; // file name, content

inline std::string multipart(const std::string& boundary, const std::vector<Part>& parts)
{
    std::string body;
    for (const auto& [name, content] : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + name + "\"\r\n";
        body += "Content-Type: text/plain\r\n\r\n";
        body += content + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

inline std::string post(const std::string& target, const std::string& contentType, const std::string& body)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
        + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The headers of a POST whose body follows in chunks (see chunk()).
inline std::string chunkedPost(const std::string& target, const std::string& contentType)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
        + contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n";
}

// One chunk of a chunked body; an empty one ends the body.
inline std::string chunk(std::string_view bytes)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return std::string(size) + std::string(bytes) + "\r\n";
}

inline std::string get(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

} // namespace rawhttp
