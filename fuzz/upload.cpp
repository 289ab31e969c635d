// An upload to the Wi-Fi transfer's server, over loopback to the real server
// with the upload connection behind it. The first byte's low bit sends the
// rest as the whole request; otherwise the harness writes a POST to the upload
// address whose first line of input is the boundary and the rest the body,
// chunked (bit 1, chunk size from the second byte) or with its length.
// Besides the sanitizers: the server always answers or closes, and nothing is
// written outside the upload folder and the store.
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/net/HttpServer.h"
#include "wifitransfer/DUVOWiFiHTTPConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

std::string chunk(std::string_view bytes)
{
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return std::string(size) + std::string(bytes) + "\r\n";
}

// Sends the request, ends the sending side, and answers what came back
// until the server closed (or a long while passed).
std::string exchange(std::uint16_t port, const std::string& sent)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(fd >= 0);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    check(::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0);
    for (std::string_view left = sent; !left.empty();) {
        ssize_t written = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
        if (written <= 0)
            break; // the server may close early, on a refused body
        left.remove_prefix(static_cast<std::size_t>(written));
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    for (int waited = 0; waited < 300;) {
        pollfd entry { fd, POLLIN, 0 };
        if (::poll(&entry, 1, 100) <= 0) {
            ++waited;
            continue;
        }
        char buffer[4096];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return reply;
}

std::string request(std::string_view input)
{
    if (input.empty() || (input[0] & 1))
        return std::string(input.substr(input.empty() ? 0 : 1));
    const bool chunked = input[0] & 2;
    input.remove_prefix(1);
    const std::size_t chunkSize = input.empty() ? 1 : static_cast<unsigned char>(input[0]) + 1;
    if (!input.empty())
        input.remove_prefix(1);
    auto lineEnd = input.find('\n');
    std::string boundary(input.substr(0, std::min<std::size_t>(lineEnd, 70)));
    std::string_view body
        = lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    const std::string contentType = "multipart/form-data; boundary=" + boundary;
    std::string sent = std::string("POST ") + DUVOWiFiHTTPConnection::kAddBookPath
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: " + contentType + "\r\n";
    if (!chunked)
        return sent + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
    sent += "Transfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += chunkSize)
        sent += chunk(body.substr(at, chunkSize));
    return sent + chunk("");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fs::path home = [] {
        auto dir = fs::temp_directory_path() / ("fuzz-upload-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        return dir;
    }();
    static net::HttpServer* server = [] {
        net::HttpServer::Options options;
        options.idleTimeoutSeconds = 1;
        options.maxRequestBytes = 64 * 1024;
        auto* made = new net::HttpServer(
            options, [] { return std::make_unique<DUVOWiFiHTTPConnection>(nullptr, 16 * 1024); });
        check(made->start());
        return made;
    }();
    static int runs = 0;
    if (++runs % 512 == 0) {
        // The shelf and the folder start again now and then, so duplicates stay the exception.
        RCBookInfoManager::deleteAllBooks();
        fs::remove_all(DUVOWorkingFolderManager::defaultManager().wifiBookFolderPath());
    }

    std::string reply
        = exchange(server->port(), request(std::string_view(reinterpret_cast<const char*>(data), size)));
    check(reply.empty() || reply.rfind("HTTP/1.", 0) == 0);

    const fs::path uploads = DUVOWorkingFolderManager::defaultManager().wifiBookFolderPath();
    for (auto it = fs::recursive_directory_iterator(home); it != fs::recursive_directory_iterator(); ++it) {
        check(!it->is_symlink());
        if (it->is_directory())
            continue;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        const bool upload = path.parent_path() == uploads;
        const bool store
            = path.parent_path() == foundation::AppHome::documents() && name.rfind("Model", 0) == 0;
        const bool library = fs::relative(path, home).begin()->string() == "Library";
        check(upload || store || library);
    }
    return 0;
}
