/*
 * Starts real servers on a port and talks to them over raw TCP sockets, so the assertions see the
 * bytes a client would get. The fixture lays out a small document root with bait around it: a
 * hidden file, an empty folder, and a symlink to a file one level up. Tests of static files go
 * through start(), which serves that root with plain HttpConnection handlers. The chunked-body
 * test builds its own server around a handler that counts what reaches it in a shared struct,
 * which the test reads from outside while the body is still being sent.
 */
#include "platform/net/HttpServer.h"

#include "platform/foundation/RunLoop.h"

#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class HttpServerTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        root = home() / "web";
        fs::create_directories(root / "sub");
        // Stays empty, so "/dir/" has no index.htm to answer with, unlike "/".
        fs::create_directories(root / "dir");
        write(root / "index.htm", "<p>index</p>");
        write(root / "sub" / "a.css", "p{}");
        write(root / ".hidden", "secret");
        // The text doubles as a marker: the first test searches each reply for "outside".
        write(home() / "outside.txt", "outside");
        // The link has an ordinary name inside the root, so only resolving it tells it from a real
        // page.
        fs::create_symlink(home() / "outside.txt", root / "link.htm");
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before write() returns. The parent folder must already exist.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // Overwrites documentRoot in its own copy of the options. A failed start is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<net::HttpServer> start(net::HttpServer::Options options = {})
    {
        options.documentRoot = root;
        auto server = std::make_unique<net::HttpServer>(
            options, [] { return std::make_unique<net::HttpConnection>(); });
        EXPECT_TRUE(server->start());
        return server;
    }
    fs::path root;
};

TEST_F(HttpServerTest, servesOnlyRegularFilesInsideTheDocumentRoot)
{
    auto server = start();
    struct Case {
        const char* target;
        int status;
        // Null where only the status is compared.
        const char* body;
    } cases[] = {
        { "/", 200, "<p>index</p>" },
        { "/index.htm", 200, "<p>index</p>" },
        { "/sub/a.css", 200, "p{}" },
        { "/../outside.txt", 404, nullptr },
        { "/%2e%2e/outside.txt", 404, nullptr },
        { "/sub/../index.htm", 404, nullptr },
        { "/.hidden", 404, nullptr },
        { "/link.htm", 404, nullptr },
        { "/dir", 404, nullptr },
        { "/dir/", 404, nullptr },
        { "/missing", 404, nullptr },
    };
    for (const auto& c : cases) {
        std::string reply = rawhttp::reply(server->port(), rawhttp::get(c.target));
        EXPECT_EQ(rawhttp::status(reply), c.status) << c.target;
        if (c.body) {
            EXPECT_TRUE(reply.ends_with(c.body)) << c.target;
        }
        // Two of the targets contain the word themselves, so a 404 page that echoed the path would
        // fail here as well.
        EXPECT_EQ(reply.find("outside"), std::string::npos) << c.target;
    }
    std::string css = rawhttp::reply(server->port(), rawhttp::get("/sub/a.css"));
    EXPECT_NE(css.find("Content-Type: text/css"), std::string::npos);
    EXPECT_EQ(rawhttp::status(rawhttp::reply(server->port(), rawhttp::post("/", "text/plain", "x"))), 405);
}

TEST_F(HttpServerTest, aBodyLargerThanTheLimitIsRefusedWith413)
{
    net::HttpServer::Options options;
    options.maxRequestBytes = 1000;
    auto server = start(options);
    rawhttp::Socket socket(server->port());
    // Only the headers are sent: the answer must not wait for the body.
    socket.send("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n");
    // The request does not ask for the connection to be closed, so readAll() returns before its
    // guard only if the server closes after refusing.
    EXPECT_EQ(rawhttp::status(socket.readAll()), 413);
    EXPECT_EQ(rawhttp::status(rawhttp::reply(server->port(), rawhttp::get("/"))), 200);
}

// Takes POST bodies and counts what reaches it.
class Sink : public net::HttpConnection {
public:
    // Atomic, so the test can read the counters while a handler updates them from another thread.
    struct Seen {
        std::atomic<std::uint64_t> bytes { 0 };
        std::atomic<int> refused { 0 };
        std::atomic<int> finished { 0 };
    };
    // The struct is shared because the factory makes a new Sink each time, while the test needs
    // the counts after a Sink is gone.
    explicit Sink(std::shared_ptr<Seen> seen)
        : m_seen(std::move(seen))
    {
    }
    bool supportsMethod(const std::string&, const std::string&) override { return true; }
    bool expectsRequestBodyFromMethod(const std::string& method, const std::string&) override
    {
        return method == "POST";
    }
    void processBodyData(std::span<const char> data) override { m_seen->bytes += data.size(); }
    void bodyRefused() override { ++m_seen->refused; }
    void finishBody() override { ++m_seen->finished; }
    net::HttpServerResponse responseForMethod(const std::string&, const std::string&) override
    {
        return net::HttpServerResponse::text(200, "taken");
    }

private:
    std::shared_ptr<Seen> m_seen;
};

TEST_F(HttpServerTest, aChunkedBodyPastTheLimitGets413InsteadOfADroppedConnection)
{
    net::HttpServer::Options options;
    options.maxRequestBytes = 1000;
    auto seen = std::make_shared<Sink::Seen>();
    net::HttpServer server(options, [seen] { return std::make_unique<Sink>(seen); });
    ASSERT_TRUE(server.start());

    // Past the limit: the handler hears it while the body still flows, and the
    // client gets its answer once the body ends.
    {
        rawhttp::Socket socket(server.port());
        socket.send(rawhttp::chunkedPost("/", "text/plain"));
        // 1200 bytes in all: past the limit of 1000, but short of twice the limit, where the
        // connection would be dropped.
        socket.send(rawhttp::chunk(std::string(600, 'a')) + rawhttp::chunk(std::string(600, 'b')));
        // Waiting before the last chunk goes out proves that the refusal comes in the middle of
        // the body, not at its end.
        ASSERT_TRUE(waitFor([&] { return seen->refused == 1; }));
        EXPECT_LE(seen->bytes, 1000u);
        // The total is now 1800, still under 2000, so the 413 can be delivered.
        socket.send(rawhttp::chunk(std::string(600, 'c')) + rawhttp::chunk(""));
        std::string reply = socket.readAll();
        EXPECT_EQ(rawhttp::status(reply), 413) << reply;
        EXPECT_EQ(seen->finished, 0);
    }
    // Within it, the body is taken whole.
    seen->bytes = 0;
    // finished is not reset, as nothing below reads it.
    seen->refused = 0;
    {
        rawhttp::Socket socket(server.port());
        // Exactly the limit, which must still be accepted.
        socket.send(rawhttp::chunkedPost("/", "text/plain") + rawhttp::chunk(std::string(1000, 'a'))
            + rawhttp::chunk(""));
        EXPECT_EQ(rawhttp::status(socket.readAll()), 200);
        EXPECT_EQ(seen->bytes, 1000u);
        EXPECT_EQ(seen->refused, 0);
    }
    // A body that goes on past twice the limit loses its connection.
    {
        rawhttp::Socket socket(server.port());
        socket.send(rawhttp::chunkedPost("/", "text/plain"));
        // 2400 bytes with no closing chunk. Later sends may fail once the server has hung up, so
        // their results are ignored.
        for (int i = 0; i < 4; ++i)
            socket.send(rawhttp::chunk(std::string(600, 'd')));
        EXPECT_EQ(socket.readAll(), "");
    }
    EXPECT_EQ(rawhttp::status(rawhttp::reply(server.port(), rawhttp::get("/"))), 200);
}

TEST_F(HttpServerTest, listensOnlyOnItsAddress)
{
    auto server = start();
    EXPECT_TRUE(rawhttp::Socket(server->port(), "127.0.0.1").connected());
    EXPECT_FALSE(rawhttp::Socket(server->port(), "127.0.0.2").connected());
    server->stop();
    EXPECT_FALSE(server->isRunning());
}

} // namespace
