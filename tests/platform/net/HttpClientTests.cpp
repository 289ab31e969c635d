#include "platform/net/HttpClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/NetworkThread.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestHome.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A loopback server with a few fixed routes, run on its own thread.
class LocalServer {
public:
    explicit LocalServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : m_server(std::move(server))
    {
        // One request per connection; waiting 0 s for it lost requests under load.
        m_server->set_keep_alive_max_count(1);
        m_server->set_keep_alive_timeout(5);
        m_server->Get("/set", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "session=abc; Path=/");
            response.set_content("set", "text/plain");
        });
        m_server->Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("Cookie"), "text/plain");
        });
        m_server->Post("/form", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.body, "text/plain");
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::yield();
    }
    ~LocalServer()
    {
        m_server->stop();
        m_thread.join();
    }
    std::string url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
};

class HttpClientTest : public testsupport::TestHome {
protected:
    net::HttpResponse fetch(net::HttpClient& client, net::HttpRequest request)
    {
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        client.start(std::move(request), [result](net::HttpResponse response) {
            EXPECT_TRUE(foundation::RunLoop::isMainThread());
            *result = std::move(response);
        });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return result->value_or(net::HttpResponse {});
    }
    net::HttpResponse get(net::HttpClient& client, const std::string& url)
    {
        net::HttpRequest request;
        request.url = url;
        return fetch(client, request);
    }
};

TEST_F(HttpClientTest, eachClientKeepsItsOwnCookies)
{
    LocalServer server;
    net::HttpClient first;
    net::HttpClient second;
    get(first, server.url("/set"));
    EXPECT_EQ(get(first, server.url("/echo")).body, "session=abc");
    EXPECT_EQ(get(second, server.url("/echo")).body, "");
}

TEST_F(HttpClientTest, formValuesAreEscapedOnceMore)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Th4%3D", "Th4%253D" },
        { "a b+c/=?&", "a%20b%2Bc%2F%3D%3F%26" },
        { "书", "%E4%B9%A6" },
        { "-._~09AZaz", "-._~09AZaz" },
    };
    for (const auto& [value, escaped] : cases)
        EXPECT_EQ(net::formEscape(value), escaped) << value;

    LocalServer server;
    net::HttpClient client;
    net::HttpRequest request;
    request.method = "POST";
    request.url = server.url("/form");
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = net::formEncode({ { "param", "Th4%3D" }, { "x", "1 2" } });
    EXPECT_EQ(fetch(client, request).body, "param=Th4%253D&x=1%202");
}

TEST_F(HttpClientTest, runningTasksListsOnlyUnfinishedOnesAndCancelMatchesBySubstring)
{
    auto server = std::make_unique<httplib::Server>();
    std::atomic<bool> release { false };
    server->Get("/slow/.*", [&release](const httplib::Request&, httplib::Response& response) {
        // Long enough that only the release ends the wait; bounded so a failed test still ends.
        for (int i = 0; i < 60000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        response.set_content("late", "text/plain");
    });
    LocalServer local(std::move(server));
    net::HttpClient client;
    auto shared = std::make_shared<std::vector<std::optional<net::HttpResponse>>>(2);
    auto& results = *shared;
    for (int i = 0; i < 2; ++i) {
        net::HttpRequest request;
        request.url = local.url(i == 0 ? "/slow/a?c=book&a=x" : "/slow/b?c=shelf");
        client.start(
            request, [shared, i](net::HttpResponse response) { (*shared)[i] = std::move(response); });
    }
    ASSERT_EQ(client.runningTasks().size(), 2u);
    net::cancelTasksContaining(client.runningTasks(), "");
    net::cancelTasksContaining(client.runningTasks(), "c=book");
    ASSERT_TRUE(waitFor([&] { return results[0].has_value(); }));
    ASSERT_TRUE(results[0]->error);
    EXPECT_EQ(results[0]->error->code, net::kErrorCancelled);
    EXPECT_FALSE(results[1].has_value());
    release = true;
    ASSERT_TRUE(waitFor([&] { return results[1].has_value(); }));
    EXPECT_FALSE(results[1]->error);
    EXPECT_EQ(results[1]->body, "late");
    EXPECT_TRUE(client.runningTasks().empty());
}

TEST_F(HttpClientTest, whenIdleComesAfterTheCompletionOfEveryExchangeUnderWay)
{
    auto server = std::make_unique<httplib::Server>();
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    server->Get("/held", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
        response.set_content("held", "text/plain");
    });
    LocalServer local(std::move(server));
    net::HttpClient client;
    auto order = std::make_shared<std::vector<std::string>>();
    net::HttpRequest request;
    request.url = local.url("/held");
    client.start(request, [order](net::HttpResponse response) { order->push_back(response.body); });
    net::NetworkThread::shared().whenIdle([order] { order->push_back("idle"); });
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitFor([&] { return order->size() == 2; }));
    EXPECT_EQ(*order, (std::vector<std::string> { "held", "idle" }));
}

// Writes a self-signed certificate for 127.0.0.1 and its key.
bool writeSelfSignedCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key)
{
    EVP_PKEY* pkey = EVP_RSA_gen(2048);
    X509* x509 = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, pkey);
    X509_NAME* name = X509_get_subject_name(x509);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    if (X509_EXTENSION* altName
        = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(x509, altName, -1);
        X509_EXTENSION_free(altName);
    }
    X509_sign(x509, pkey, EVP_sha256());
    bool written = false;
    if (FILE* file = std::fopen(certificate.c_str(), "wb")) {
        written = PEM_write_X509(file, x509) == 1;
        std::fclose(file);
    }
    if (FILE* file = std::fopen(key.c_str(), "wb")) {
        written = written && PEM_write_PrivateKey(file, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        std::fclose(file);
    }
    X509_free(x509);
    EVP_PKEY_free(pkey);
    return written;
}

TEST_F(HttpClientTest, httpsRefusesACertificateNoAuthorityIssued)
{
    const auto certificate = home() / "server.pem";
    const auto key = home() / "server.key";
    ASSERT_TRUE(writeSelfSignedCertificate(certificate, key));
    LocalServer server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()));
    net::HttpClient client;
    auto response = get(client, server.url("/echo", "https"));
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, net::kErrorSecureConnectionFailed);
}

// Hands the server one byte of a reply each time the test opens it, or lets
// it end the reply. Closing it (also on the way out of a failed test) ends the
// reply, so the server can always stop.
class ByteGate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        ++m_open;
        m_changed.notify_all();
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // Server side: true for one more byte, false when the reply should end.
    bool next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open > 0 || m_closed; });
        if (m_open == 0)
            return false;
        --m_open;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_open = 0;
    bool m_closed = false;
};

// A loopback server whose replies the test paces: "/paced" sends `stepBytes`
// bytes each time `gate` opens and ends once it closes; "/silent" counts the
// request in `heard` and sends nothing until `silence` closes. Both close
// before the server stops, also on the way out of a failed test.
class PacedServer {
public:
    explicit PacedServer(std::size_t stepBytes)
        : m_local(routes(stepBytes, gate, silence, heard))
    {
    }
    ~PacedServer()
    {
        gate->close();
        silence->close();
    }
    std::string url(const std::string& path) const { return m_local.url(path); }

    const std::shared_ptr<ByteGate> gate = std::make_shared<ByteGate>();
    const std::shared_ptr<ByteGate> silence = std::make_shared<ByteGate>();
    const std::shared_ptr<std::atomic<int>> heard = std::make_shared<std::atomic<int>>(0);

private:
    static std::unique_ptr<httplib::Server> routes(std::size_t stepBytes, std::shared_ptr<ByteGate> gate,
        std::shared_ptr<ByteGate> silence, std::shared_ptr<std::atomic<int>> heard)
    {
        auto server = std::make_unique<httplib::Server>();
        server->Get("/silent", [silence, heard](const httplib::Request&, httplib::Response& response) {
            ++*heard;
            silence->next();
            response.set_content("late", "text/plain");
        });
        server->Get("/paced", [gate, stepBytes](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "text/plain", [gate, stepBytes](size_t, httplib::DataSink& sink) {
                    if (!gate->next()) {
                        sink.done();
                        return true;
                    }
                    const std::string step(stepBytes, 'x');
                    return sink.write(step.data(), step.size());
                });
        });
        return server;
    }

    LocalServer m_local;
};

// The idle limit counts time without a byte, on the run loop's clock: a reply
// that keeps trickling outlives it many times over, and a silent one ends at it.
TEST_F(HttpClientTest, idleLimitCutsOffSilenceNotASlowReply)
{
    PacedServer local(1);
    auto& gate = local.gate;

    net::HttpClient client;
    net::HttpRequest request;
    request.url = local.url("/paced");
    request.idleTimeoutSeconds = 10;
    request.lowSpeedSeconds = 0; // a byte a step is far under curl's floor in real time
    auto slow = std::make_shared<std::optional<net::HttpResponse>>();
    auto task = client.start(request, [slow](net::HttpResponse response) { *slow = std::move(response); });
    for (int i = 0; i < 5; ++i) {
        const auto before = task->countOfBytesReceived();
        gate->open();
        ASSERT_TRUE(waitFor([&] { return task->countOfBytesReceived() > before; }));
        advance(8); // 40 s in all, never 10 without a byte
    }
    gate->close();
    ASSERT_TRUE(waitFor([slow] { return slow->has_value(); }));
    EXPECT_FALSE((*slow)->error);
    EXPECT_EQ((*slow)->body, "xxxxx");

    auto silent = std::make_shared<std::optional<net::HttpResponse>>();
    request.url = local.url("/silent");
    task = client.start(request, [silent](net::HttpResponse response) { *silent = std::move(response); });
    advance(9);
    foundation::RunLoop::drain();
    EXPECT_FALSE(silent->has_value());
    advance(2);
    ASSERT_TRUE(waitFor([silent] { return silent->has_value(); }));
    ASSERT_TRUE((*silent)->error);
    EXPECT_EQ((*silent)->error->code, net::kErrorTimedOut);
}

// A reply past the request's cap ends with the error, and with no body, as
// soon as the cap is passed: whether its length is announced or it streams,
// and also when it is a redirect's body, which is never handed on.
TEST_F(HttpClientTest, aReplyPastItsCapEndsWithTheErrorAndNoBody)
{
    constexpr std::uint64_t cap = net::HttpRequest::kDefaultMaxBodyBytes;
    auto streamed = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto server = std::make_unique<httplib::Server>();
    server->Get("/sized", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(
            std::string(std::stoull(request.get_param_value("bytes")), '{'), "application/json");
    });
    server->Get("/stream", [streamed](const httplib::Request& request, httplib::Response& response) {
        if (request.has_param("redirect")) {
            response.status = 302;
            response.set_header("Location", "/sized?bytes=2");
        }
        // Three caps' worth in 64 KB chunks, unless the client leaves first.
        response.set_chunked_content_provider(
            "application/json", [streamed](size_t, httplib::DataSink& sink) {
                const std::string chunk(64 << 10, ' ');
                if (*streamed >= 3 * cap) {
                    sink.done();
                    return true;
                }
                *streamed += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
    });
    LocalServer local(std::move(server));
    net::HttpClient client;

    struct Case {
        std::string path;
        std::uint64_t cap;
        bool fits;
    };
    const Case cases[] = {
        { "/sized?bytes=" + std::to_string(cap), 0, true },
        { "/sized?bytes=" + std::to_string(cap + 1), 0, false },
        { "/sized?bytes=11", 10, false },
        { "/stream", 0, false },
        { "/stream?redirect=1", 0, false },
    };
    for (const auto& [path, limit, fits] : cases) {
        *streamed = 0;
        net::HttpRequest request;
        request.url = local.url(path);
        if (limit)
            request.maxBodyBytes = limit;
        const auto response = fetch(client, request);
        if (fits) {
            EXPECT_FALSE(response.error) << path;
            EXPECT_EQ(response.body.size(), cap) << path;
            continue;
        }
        ASSERT_TRUE(response.error) << path;
        EXPECT_EQ(response.error->code, net::kErrorDataLengthExceedsMaximum) << path;
        EXPECT_TRUE(response.body.empty()) << path << ": " << response.body.size() << " bytes handed";
        EXPECT_LT(streamed->load(), 3 * cap) << path << ": the stream was read to its end";
    }
}

// Bytes that keep coming do not keep an exchange alive past its whole limit,
// which the run loop's clock measures; the idle limit never fires on the way.
TEST_F(HttpClientTest, aTricklingReplyEndsAtTheWholeLimit)
{
    PacedServer local(1);
    auto& gate = local.gate;
    // The clock starts where the limit's end crosses a power of two, with the
    // start's last bit set: the end is rounded, as the clock's own readings
    // are when they reach it (the run loop's clock starts at the machine's).
    m_clock->set(1500 + std::ldexp(1.0, -42));

    net::HttpClient client;
    net::HttpRequest request;
    request.url = local.url("/paced");
    request.idleTimeoutSeconds = 30;
    request.lowSpeedSeconds = 0; // a byte a step is far under curl's floor in real time
    auto reply = std::make_shared<std::optional<net::HttpResponse>>();
    auto task = client.start(request, [reply](net::HttpResponse response) { *reply = std::move(response); });
    const double limit = net::HttpRequest::kDefaultTotalTimeoutSeconds;
    for (double elapsed = 0; elapsed + 10 < limit; elapsed += 10) {
        const auto before = task->countOfBytesReceived();
        gate->open();
        ASSERT_TRUE(waitFor([&] { return task->countOfBytesReceived() > before; }));
        advance(10); // a byte every 10 s
        ASSERT_FALSE(reply->has_value()) << "ended after " << elapsed + 10 << " s";
    }
    gate->open();
    advance(10);
    ASSERT_TRUE(waitFor([reply] { return reply->has_value(); }));
    ASSERT_TRUE((*reply)->error);
    EXPECT_EQ((*reply)->error->code, net::kErrorTimedOut);
    EXPECT_EQ((*reply)->error->description, "whole limit: 900 s");
}

// The limits on the run loop's clock end an exchange in their own name. Curl's
// floor is on, as for every request, and has not fired: the exchange did not
// stall.
TEST_F(HttpClientTest, anExchangeEndedByItsWholeOrIdleLimitIsNotReportedAsStalled)
{
    PacedServer local(1);
    struct Case {
        double idle;
        double total;
        const char* description;
    };
    const Case cases[] = {
        { 0, 30, "whole limit: 30 s" },
        { 10, net::HttpRequest::kDefaultTotalTimeoutSeconds, "idle: nothing moved for 10 s" },
    };
    net::HttpClient client;
    for (const auto& [idle, total, description] : cases) {
        SCOPED_TRACE(description);
        net::HttpRequest request;
        request.url = local.url("/silent");
        request.idleTimeoutSeconds = idle;
        request.totalTimeoutSeconds = total;
        const int heard = *local.heard;
        auto reply = std::make_shared<std::optional<net::HttpResponse>>();
        client.start(request, [reply](net::HttpResponse response) { *reply = std::move(response); });
        ASSERT_TRUE(waitFor([&] { return *local.heard > heard; }, "the request at the server"));
        // The request's own bytes count as progress once: one tick later at most.
        advance((idle > 0 ? idle : total) + 1);
        ASSERT_TRUE(waitFor([reply] { return reply->has_value(); }, "the time-out"));
        ASSERT_TRUE((*reply)->error);
        EXPECT_EQ((*reply)->error->code, net::kErrorTimedOut);
        EXPECT_EQ((*reply)->error->description, description);
    }
}

// A request left at its defaults has no whole limit in real time, so a fetch
// that sets no time of its own (a picture, a cached page) ends as a service
// exchange does: a reply that keeps moving well above the floor for over a
// minute arrives whole.
TEST_F(HttpClientTest, aRequestAtItsDefaultsIsNotCutAfterAMinuteWhileItMoves)
{
    constexpr auto kStreamFor = std::chrono::seconds(65);
    constexpr std::size_t kStepBytes = 1024;
    auto server = std::make_unique<httplib::Server>();
    auto sent = std::make_shared<std::atomic<std::size_t>>(0);
    server->Get("/steady", [sent, kStreamFor](const httplib::Request&, httplib::Response& response) {
        const auto end = std::chrono::steady_clock::now() + kStreamFor;
        response.set_chunked_content_provider(
            "application/octet-stream", [sent, end](size_t, httplib::DataSink& sink) {
                if (std::chrono::steady_clock::now() >= end) {
                    sink.done();
                    return true;
                }
                // Paced on purpose: the fault is a limit of real time.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                const std::string step(kStepBytes, 'x');
                *sent += step.size();
                return sink.write(step.data(), step.size());
            });
    });
    LocalServer local(std::move(server));
    net::HttpClient client;
    net::HttpRequest request;
    request.url = local.url("/steady");
    auto reply = std::make_shared<std::optional<net::HttpResponse>>();
    client.start(request, [reply](net::HttpResponse response) { *reply = std::move(response); });
    ASSERT_TRUE(waitFor([reply] { return reply->has_value(); }, "the whole reply", 120));
    EXPECT_FALSE((*reply)->error) << (*reply)->error->description;
    EXPECT_EQ((*reply)->body.size(), sent->load());
}

// A long novel's catalogue (430 KB) at 1 KB a second takes seven minutes:
// bytes that keep coming keep it going past two minutes, under the default
// limits (curl's floor, in real time, sees each 10 KB step at once).
TEST_F(HttpClientTest, aLargeCatalogueOnASlowLinkCompletes)
{
    constexpr int kSteps = 43;
    constexpr std::size_t kStepBytes = 10 << 10;
    PacedServer local(kStepBytes);
    auto& gate = local.gate;

    net::HttpClient client;
    net::HttpRequest request;
    request.url = local.url("/paced");
    // As the book service's clients ask: a minute's idle limit.
    request.idleTimeoutSeconds = 60;
    auto reply = std::make_shared<std::optional<net::HttpResponse>>();
    auto task = client.start(request, [reply](net::HttpResponse response) { *reply = std::move(response); });
    for (int step = 0; step < kSteps; ++step) {
        const auto before = task->countOfBytesReceived();
        gate->open();
        ASSERT_TRUE(waitFor([&] { return task->countOfBytesReceived() >= before + kStepBytes; }));
        advance(10);
        ASSERT_FALSE(reply->has_value()) << "ended after " << (step + 1) * 10 << " s";
    }
    gate->close();
    ASSERT_TRUE(waitFor([reply] { return reply->has_value(); }));
    EXPECT_FALSE((*reply)->error) << (*reply)->error->description;
    EXPECT_EQ((*reply)->body.size(), kSteps * kStepBytes);
}

// A server that takes the request and sends nothing at all is left once the
// exchange moves under the floor for its stretch, in real time, with no
// whole limit or idle watch to end it (here shrunk to a second).
TEST_F(HttpClientTest, aStalledReplyEndsWhenItMovesUnderTheFloor)
{
    PacedServer local(1);

    net::HttpClient client;
    net::HttpRequest request;
    request.url = local.url("/silent");
    request.totalTimeoutSeconds = 0;
    request.lowSpeedBytesPerSecond = 1;
    request.lowSpeedSeconds = 1;
    const auto response = fetch(client, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, net::kErrorTimedOut);
    EXPECT_EQ(response.error->description, "stalled: under 1 B/s for 1 s");
    EXPECT_EQ(response.body, "");
}

// A loopback port whose connections the kernel makes and nobody takes:
// whatever a client sends (a TLS ClientHello) waits there unanswered.
class UntakenPort {
public:
    UntakenPort() { m_fd = rawhttp::listenOnLoopback(m_port); }
    ~UntakenPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A TLS handshake the server never answers moves no byte of the reply, so only
// the connect limit ends it, and the error says so (not "stalled"). The limit
// is never shorter than the request's own idle or whole time. Each exchange
// ends within a second on an idle machine, so a short guard names the one a
// connect limit failed to end, rather than the default's minute.
TEST_F(HttpClientTest, aHandshakeNeverAnsweredEndsAtTheConnectLimitNeverShorterThanTheRequestsOwnTime)
{
    UntakenPort untaken;
    ASSERT_NE(untaken.port(), 0);
    struct Case {
        const char* name;
        double idle;
        double whole;
        const char* description; // null: the whole limit's, not the connect limit's
    };
    const Case cases[] = {
        { "its own connect limit", 0, 0, "connect limit: no connection in 0.25 s" },
        { "a longer idle limit", 0.5, 0, "connect limit: no connection in 0.5 s" },
        { "a longer whole limit", 0, 1, nullptr },
    };
    net::HttpClient client;
    std::vector<std::shared_ptr<std::optional<net::HttpResponse>>> replies;
    for (const auto& c : cases) {
        net::HttpRequest request;
        request.url = "https://127.0.0.1:" + std::to_string(untaken.port()) + "/";
        request.connectTimeoutSeconds = 0.25;
        request.idleTimeoutSeconds = c.idle;
        request.timeoutSeconds = c.whole;
        auto reply = replies.emplace_back(std::make_shared<std::optional<net::HttpResponse>>());
        client.start(request, [reply](net::HttpResponse response) { *reply = std::move(response); });
    }
    const auto allEnded = [&] {
        return std::all_of(
            replies.begin(), replies.end(), [](const auto& reply) { return reply->has_value(); });
    };
    EXPECT_TRUE(waitFor(allEnded, "each exchange's end at its connect or whole limit", 5));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(replies[i]->has_value()) << "no limit ended the exchange";
        const auto& error = (*replies[i])->error;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, net::kErrorTimedOut);
        if (cases[i].description)
            EXPECT_EQ(error->description, cases[i].description);
        else
            EXPECT_EQ(error->description.find("connect limit"), std::string::npos) << error->description;
    }
}

// An exchange that ends in a failure after part of its reply hands on none of
// it: a time-out, a cancel and a connection cut short alike.
TEST_F(HttpClientTest, anExchangeThatFailsAfterPartOfItsBodyHandsNoBody)
{
    constexpr std::size_t kStepBytes = 17 << 10;
    auto cut = std::make_unique<httplib::Server>();
    cut->Get("/cut", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            3 * kStepBytes, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                const std::string step(kStepBytes, 'x');
                sink.write(step.data(), step.size());
                return false; // the connection ends two steps short
            });
    });
    LocalServer cutServer(std::move(cut));

    enum class End { IdleLimit, Cancel, Cut };
    const std::pair<const char*, End> cases[] = {
        { "timed out", End::IdleLimit },
        { "cancelled", End::Cancel },
        { "cut short", End::Cut },
    };
    net::HttpClient client;
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        PacedServer paced(kStepBytes); // a server of its own: a left reply still waits on its gate
        net::HttpRequest request;
        request.url = end == End::Cut ? cutServer.url("/cut") : paced.url("/paced");
        request.idleTimeoutSeconds = 10;
        auto reply = std::make_shared<std::optional<net::HttpResponse>>();
        auto task
            = client.start(request, [reply](net::HttpResponse response) { *reply = std::move(response); });
        if (end != End::Cut) {
            paced.gate->open();
            ASSERT_TRUE(
                waitFor([&] { return task->countOfBytesReceived() >= kStepBytes; }, "a step of the body"));
            if (end == End::Cancel)
                task->cancel();
            else
                advance(request.idleTimeoutSeconds + 1);
        }
        ASSERT_TRUE(waitFor([reply] { return reply->has_value(); }, "the exchange's end"));
        ASSERT_TRUE((*reply)->error);
        EXPECT_TRUE((*reply)->body.empty()) << (*reply)->body.size() << " bytes handed";
        EXPECT_TRUE((*reply)->headers.empty());
    }
}

} // namespace
