// Uploads a 100 MB file over loopback through the app's Wi-Fi transfer server
// (HttpServer with DUVOWiFiHTTPConnection: multipart parsing, file, shelf
// book) and through a bare libmicrohttpd sink that writes the raw body to a
// file, with the same client, and prints throughputs and their ratio.
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "wifitransfer/DUVOWiFiHTTPConnection.h"

#include "platform/foundation/Allocator.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpServer.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileBytes = 100u * 1024 * 1024;
constexpr std::size_t kConnectionMemory = 256 * 1024; // the app server's default
constexpr int kRounds = 15; // at most 26: a round names its file with a letter
const std::string kBoundary = "----BenchBoundary9fQ2";

// Sends the whole request and reads until the server closes; seconds taken.
double send(std::uint16_t port, const std::string& head, const std::string& body)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    auto start = std::chrono::steady_clock::now();
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    for (const std::string* part : { &head, &body }) {
        std::string_view rest = *part;
        while (!rest.empty()) {
            ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return -1;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    char reply[4096];
    while (::recv(fd, reply, sizeof reply, 0) > 0) { }
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string head(const std::string& target, const std::string& contentType, std::size_t length)
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
        + contentType + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The baseline: a libmicrohttpd server that writes every body byte to a file.
struct Sink {
    fs::path path;
    static MHD_Result access(void* cls, MHD_Connection* connection, const char*, const char*, const char*,
        const char* data, std::size_t* size, void** context)
    {
        auto* sink = static_cast<Sink*>(cls);
        if (!*context) {
            int fd = ::open(sink->path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            *context = new int(fd);
            return MHD_YES;
        }
        int* fd = static_cast<int*>(*context);
        if (*size > 0) {
            std::string_view rest(data, *size);
            while (!rest.empty()) {
                ssize_t written = ::write(*fd, rest.data(), rest.size());
                if (written <= 0)
                    return MHD_NO;
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
            *size = 0;
            return MHD_YES;
        }
        ::close(*fd);
        MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        MHD_queue_response(connection, 200, response);
        MHD_destroy_response(response);
        return MHD_YES;
    }
    static void completed(void*, MHD_Connection*, void** context, MHD_RequestTerminationCode)
    {
        delete static_cast<int*>(*context);
        *context = nullptr;
    }
};

} // namespace

int main()
{
    foundation::configureAllocator();
    foundation::RunLoop::initialize();
    foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
    fs::path home = fs::temp_directory_path() / ("bench-upload-" + std::to_string(::getpid()));
    foundation::AppHome::setRoot(home);
    RCCoreDataManager::defaultManager();

    std::string content(kFileBytes, '\0');
    std::mt19937 random(7);
    for (auto& c : content)
        c = static_cast<char>('a' + random() % 26);
    std::string sinkBody = content;

    // The app's server, as the transfer page starts it.
    net::HttpServer::Options options;
    options.connectionMemoryBytes = kConnectionMemory;
    net::HttpServer server(
        options, [] { return std::make_unique<DUVOWiFiHTTPConnection>(nullptr, 200ull * 1024 * 1024); });
    if (!server.start())
        return 1;

    Sink sink { home / "sink.bin" };
    sockaddr_in address {};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    MHD_Daemon* bare
        = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL, 0,
            nullptr, nullptr, &Sink::access, &sink, MHD_OPTION_SOCK_ADDR, &address,
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT, 60u,
            MHD_OPTION_NOTIFY_COMPLETED, &Sink::completed, nullptr, MHD_OPTION_END);
    if (!bare)
        return 1;
    std::uint16_t barePort = MHD_get_daemon_info(bare, MHD_DAEMON_INFO_BIND_PORT)->port;

    // One body for every upload of the app, its file name changed in place:
    // the first send from a new 100 MB buffer is slow on this kernel, so each
    // side also sends once before the timed rounds.
    const std::string namePrefix = "filename=\"bench-";
    std::string body = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; " + namePrefix
        + "w.txt\"\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n--" + kBoundary + "--\r\n";
    std::size_t nameAt = body.find(namePrefix) + namePrefix.size();
    std::string appHead = head("/?action=addBook", "multipart/form-data; boundary=" + kBoundary, body.size());
    std::string sinkHead = head("/", "application/octet-stream", sinkBody.size());
    send(barePort, sinkHead, sinkBody);
    send(server.port(), appHead, body);
    fs::remove(sink.path);

    // Each round sends through both, the order alternating from round to
    // round; the figure is the median of the rounds' ratios, so both sides of
    // a ratio meet the same moment of the machine.
    std::vector<double> app, baseline, ratios;
    for (int round = 0; round < kRounds; ++round) {
        body[nameAt] = static_cast<char>('a' + round);
        std::string name = std::string("bench-") + static_cast<char>('a' + round) + ".txt";
        // Alternate which goes first, so neither always meets the other's leftovers.
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0))
                baseline.push_back(send(barePort, sinkHead, sinkBody));
            else
                app.push_back(send(server.port(), appHead, body));
        }
        if (baseline.back() > 0 && app.back() > 0)
            ratios.push_back(baseline.back() / app.back());
        std::error_code missing;
        if (fs::file_size(home / "Documents" / "WiFiBook" / name, missing) != kFileBytes || missing)
            std::printf("upload %d did not arrive whole (is the disk full?)\n", round);
        // Each side writes a new file every round.
        fs::remove(home / "Documents" / "WiFiBook" / name);
        fs::remove(sink.path);
    }
    server.stop();
    MHD_stop_daemon(bare);

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    double megabytes = kFileBytes / 1048576.0;
    std::printf("100 MB upload, %d paired rounds\n", kRounds);
    std::printf("  bare libmicrohttpd sink: %7.1f MB/s (median; best %.1f)\n", megabytes / median(baseline),
        megabytes / *std::min_element(baseline.begin(), baseline.end()));
    std::printf("  app server:              %7.1f MB/s (median; best %.1f)\n", megabytes / median(app),
        megabytes / *std::min_element(app.begin(), app.end()));
    std::printf(
        "  app / sink throughput:   %7.2fx  (median of the rounds' ratios; goal >= 0.9x)\n", median(ratios));
    std::error_code error;
    fs::remove_all(home, error);
    return 0;
}
