// A raw HTTP reply as the client reads it: a loopback server of the
// program's own answers every request with the input's bytes (after the
// first) and closes. The same reply is read into memory and into a download
// file, under the cap the first byte picks. Each exchange completes once; a
// reply past the cap or a redirect refused hands on no body and no headers; a
// kept reply is within the cap, and a redirect that names a Location hands on
// no body; a download lands whole exactly when the reply read into memory was
// a whole 2xx, with the same bytes, and leaves no temporary file.
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Answers each connection, one at a time, with the current reply once the
// request's headers are in, then closes it.
class RawServer {
public:
    RawServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 16) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    void setReply(std::string reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/reply"; }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, std::size_t(n));
            }
            std::string reply;
            {
                std::lock_guard lock(m_mutex);
                reply = m_reply;
            }
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_reply;
};

// Runs one exchange to its end; traps unless its completion comes exactly once.
net::HttpResponse exchange(net::HttpRequest request)
{
    net::HttpClient client;
    auto calls = std::make_shared<int>(0);
    auto response = std::make_shared<net::HttpResponse>();
    client.start(std::move(request), [calls, response](net::HttpResponse reply) {
        ++*calls;
        *response = std::move(reply);
    });
    while (!foundation::RunLoop::runUntil([calls] { return *calls > 0; }, 3600)) { }
    auto idle = std::make_shared<bool>(false);
    net::NetworkThread::shared().whenIdle([idle] { *idle = true; });
    while (!foundation::RunLoop::runUntil([idle] { return *idle; }, 3600)) { }
    foundation::RunLoop::drain();
    if (*calls != 1)
        std::abort();
    return *response;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool namesLocation(const net::HttpResponse& response)
{
    for (const auto& [name, value] : response.headers) {
        if (::strcasecmp(name.c_str(), "Location") == 0 && !value.empty())
            return true;
    }
    return false;
}

// The rules every reply keeps, whether read into memory or a file.
void checkReply(const net::HttpResponse& response, std::uint64_t cap)
{
    if (response.error) {
        const int code = response.error->code;
        if ((code == net::kErrorDataLengthExceedsMaximum || code == net::kErrorRedirectToAnotherOrigin)
            && (!response.body.empty() || !response.headers.empty()))
            std::abort();
        return;
    }
    if (cap != 0 && response.body.size() > cap)
        std::abort();
    if (isRedirect(response.statusCode) && namesLocation(response) && !response.body.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RawServer* server = [] {
        // Only the loopback server is ever asked.
        ::setenv("no_proxy", "*", 1);
        return new RawServer;
    }();
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-http-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    if (size < 1)
        return 0;
    static constexpr std::uint64_t kCaps[] = { net::HttpRequest::kDefaultMaxBodyBytes, 0, 64, 1 };
    const std::uint64_t cap = kCaps[data[0] % std::size(kCaps)];
    server->setReply(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    net::HttpRequest request;
    request.url = server->url();
    request.maxBodyBytes = cap;
    const net::HttpResponse inMemory = exchange(request);
    checkReply(inMemory, cap);

    const auto target = folder / "download";
    std::filesystem::remove(target);
    request.downloadTarget = target;
    const net::HttpResponse downloaded = exchange(request);
    checkReply(downloaded, cap);
    const bool whole = !inMemory.error && inMemory.isSuccessStatus();
    if (whole != !downloaded.error || whole != std::filesystem::exists(target))
        std::abort();
    if (whole) {
        std::ifstream file(target, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes != inMemory.body || downloaded.file != target)
            std::abort();
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path() != target)
            std::abort();
    }
    return 0;
}
