// Redirects are followed within the request's own origin only; anything else
// ends the exchange before a byte goes to the other host.
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieJar.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TestHome.h"
#include "tools/standin/CountingServer.h"
#include "tools/standin/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// "/go?status=N&to=ADDRESS" answers N with that Location (and a body of its
// own); every other path is a landing that records what reached it.
class RedirectingServer {
public:
    // cookie and contentType are empty when the request came without that header.
    struct Landing {
        std::string method;
        std::string path;
        std::string body;
        std::string cookie;
        std::string contentType;
    };

    RedirectingServer()
    {
        // Installed before start(), so no request can arrive without a handler. Requests are
        // handled off the test's thread, hence the mutex around the landings and the atomic loop
        // counter.
        m_server.handleAllOneRequestPerConnection(
            [this](const httplib::Request& request, httplib::Response& response) {
                if (request.path == "/go") {
                    response.status = std::stoi(request.get_param_value("status"));
                    response.set_header("Location", request.get_param_value("to"));
                    response.set_content("redirect body", "text/plain");
                    return;
                }
                // Redirects to itself for ever and counts each visit, so the client alone decides
                // when to stop.
                if (request.path == "/loop") {
                    ++m_loops;
                    response.status = 302;
                    response.set_header("Location", "/loop");
                    return;
                }
                // Returns before the recording below, so fetching a cookie does not show up as a
                // landing.
                if (request.path == "/set") {
                    response.set_header("Set-Cookie", "session=jar; Path=/");
                    return;
                }
                std::lock_guard lock(m_mutex);
                m_landings.push_back({ request.method, request.path, request.body,
                    request.get_header_value("Cookie"), request.get_header_value("Content-Type") });
                response.set_content("landed", "text/plain");
            });
        m_server.start();
    }

    std::string url(const std::string& path) const { return m_server.origin() + path; }
    // The target is escaped so that its own ':', '/' or '&' cannot break up the query; the handler
    // reads it back decoded.
    std::string redirect(int status, const std::string& to) const
    {
        return url("/go?status=" + std::to_string(status) + "&to=" + net::formEscape(to));
    }
    int port() const { return m_server.port(); }
    int loops() const { return m_loops; }
    // Hands out a copy made under the lock, so a test can walk it while the server goes on
    // recording.
    std::vector<Landing> landings() const
    {
        std::lock_guard lock(m_mutex);
        return m_landings;
    }

private:
    standin::LoopbackServer m_server;
    mutable std::mutex m_mutex;
    std::vector<Landing> m_landings;
    std::atomic<int> m_loops { 0 };
};

// One port for both schemes, as a service that upgrades in place: plain
// requests are sent to https on this very port; a TLS greeting is counted and
// its connection closed (no certificate here would be trusted anyway).
class UpgradingServer {
public:
    UpgradingServer()
    {
        // Port 0 lets the system choose a free port, which getsockname() then reports. The port is
        // stored before the thread starts, because serve() needs it to build the Location.
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_socket, 8);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~UpgradingServer()
    {
        // Shutting the socket down makes the blocked accept() fail, which ends serve(). The
        // descriptor is closed after the join, so its number cannot be reused while the thread
        // still holds it.
        shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        close(m_socket);
    }
    std::string url(const std::string& scheme, const std::string& path) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    int tlsGreetings() const { return m_tlsGreetings; }
    int plainRequests() const { return m_plainRequests; }

private:
    // Handles one connection at a time until accept() fails.
    void serve()
    {
        for (;;) {
            const int connection = accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[4096];
            ssize_t got = 0;
            // A plain request is read up to its blank line. A TLS client sends its greeting and
            // waits for an answer, so waiting for a blank line there would leave both sides stuck;
            // the first byte decides instead.
            while (request.find("\r\n\r\n") == std::string::npos
                && (got = recv(connection, buffer, sizeof buffer, 0)) > 0) {
                request.append(buffer, static_cast<size_t>(got));
                if (request[0] == 0x16) // a TLS record: the client's greeting
                    break;
            }
            // A connection that closes without sending anything counts as neither kind.
            if (!request.empty() && request[0] == 0x16) {
                ++m_tlsGreetings;
            } else if (!request.empty()) {
                ++m_plainRequests;
                const std::string reply = "HTTP/1.1 302 Found\r\nLocation: " + url("https", "/landing")
                    + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            // For a TLS client this comes with no reply, so its handshake fails and the exchange
            // ends in an error.
            close(connection);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_tlsGreetings { 0 };
    std::atomic<int> m_plainRequests { 0 };
    std::thread m_thread;
};

class RedirectTest : public testsupport::TestHome {
protected:
    // Starts the request and waits for its callback. The result is shared with the callback, so
    // one that arrives after the wait has given up still writes to live memory. The caller then
    // gets a default response along with the recorded failure.
    net::HttpResponse fetch(net::HttpClient& client, net::HttpRequest request)
    {
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        client.start(
            std::move(request), [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return result->value_or(net::HttpResponse {});
    }
    // Carries its own Cookie header, so tests can see whether credentials set by hand travel along
    // with a redirect.
    static net::HttpRequest post(const std::string& url)
    {
        net::HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setHeader("Cookie", "I=account");
        request.body = "password=secret";
        return request;
    }
};

TEST_F(RedirectTest, redirectWithinTheOriginIsFollowedAndOnly307And308ResendTheBody)
{
    struct Case {
        int status;
        const char* method;
        // What the landing must have received, not what was first sent: each case starts as the
        // same POST.
        const char* body;
        const char* contentType;
    };
    // A GET that lost the body loses the headers that described it.
    const Case cases[] = {
        { 301, "GET", "", "" },
        { 302, "GET", "", "" },
        { 303, "GET", "", "" },
        { 307, "POST", "password=secret", "application/x-www-form-urlencoded" },
        { 308, "POST", "password=secret", "application/x-www-form-urlencoded" },
    };
    RedirectingServer server;
    net::HttpClient client(std::make_shared<net::CookieJar>());
    for (const auto& [status, method, body, contentType] : cases) {
        // Landings pile up over the whole test, so each status looks only at those added after
        // this count.
        const auto before = server.landings().size();
        // A relative Location resolves against the address it came from.
        for (const std::string& to : { server.url("/landing"), std::string("/landing") }) {
            const auto response = fetch(client, post(server.redirect(status, to)));
            EXPECT_FALSE(response.error) << status << " " << to;
            EXPECT_EQ(response.statusCode, 200) << status;
            EXPECT_EQ(response.body, "landed") << status;
            // The response reports the address that finally answered, not the one first asked for.
            EXPECT_EQ(response.url, server.url("/landing")) << status;
        }
        const auto landings = server.landings();
        // One landing for the absolute address and one for the relative one: the first status goes
        // from 0 to 2, the last from 8 to 10.
        ASSERT_EQ(landings.size(), before + 2) << status;
        for (auto landing = landings.begin() + before; landing != landings.end(); ++landing) {
            EXPECT_EQ(landing->method, method) << status;
            EXPECT_EQ(landing->body, body) << status;
            EXPECT_EQ(landing->cookie, "I=account") << status;
            EXPECT_EQ(landing->contentType, contentType) << status;
        }
    }
}

TEST_F(RedirectTest, redirectToAnotherOriginEndsTheExchangeWithNothingSentThere)
{
    RedirectingServer server;
    standin::CountingServer other;
    // A port of 0 would mean the server did not start, and its count would then prove nothing.
    ASSERT_NE(other.start(), 0);
    net::HttpClient client(std::make_shared<net::CookieJar>());
    // A cookie in the jar for the service's host, as a login leaves it.
    net::HttpRequest set;
    set.url = server.url("/set");
    // Must succeed before the redirects, or the jar would have no cookie that could leak.
    ASSERT_FALSE(fetch(client, set).error);

    const std::string port = std::to_string(server.port());
    // The two localhost targets lead back to this same server, so following them would show up in
    // landings(); following the first would show up in other.count().
    const std::string targets[] = {
        other.origin() + "/landing", // another port
        "http://localhost:" + port + "/landing", // another host name, the same server
        "https://127.0.0.1/landing", // another scheme on another port
        "ftp://127.0.0.1:" + port + "/landing", // another scheme
        "//localhost:" + port + "/landing", // another host, scheme-relative
    };
    // Five statuses, five targets and two requests make 50 exchanges, and the totals are checked
    // once at the end.
    for (const int status : { 301, 302, 303, 307, 308 }) {
        for (const auto& to : targets) {
            // The second request is left at its defaults as a mark: its empty URL tells the loop
            // body to fill it in, with a cookie but no form body.
            for (auto request : { post(server.redirect(status, to)), net::HttpRequest {} }) {
                if (request.url.empty()) {
                    request.url = server.redirect(status, to);
                    request.setHeader("Cookie", "I=account");
                }
                const auto response = fetch(client, request);
                // ASSERT, because the next line dereferences the error.
                ASSERT_TRUE(response.error) << status << " " << to;
                EXPECT_EQ(response.error->code, net::kErrorRedirectToAnotherOrigin) << status << " " << to;
                // The redirect does have a body of its own, and that must not be handed out as if
                // it were the answer.
                EXPECT_EQ(response.body, "") << status << " " << to;
            }
        }
    }
    EXPECT_EQ(other.count(), 0u);
    EXPECT_TRUE(server.landings().empty());
}

TEST_F(RedirectTest, downloadFollowsOnlyWithinTheOriginAndKeepsNoRedirectBody)
{
    RedirectingServer server;
    standin::CountingServer other;
    ASSERT_NE(other.start(), 0);
    net::HttpClient client;
    const auto target = documents() / "package.zip";
    std::filesystem::create_directories(documents());

    net::HttpRequest request;
    request.url = server.redirect(302, "/landing");
    // The reply's body goes to this path, so what is checked is the file's content.
    request.downloadTarget = target;
    auto response = fetch(client, request);
    ASSERT_FALSE(response.error);
    std::ifstream file(target);
    // Just the final body: the text of the redirect must not have been written ahead of it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "landed");
    // Cleared so that the checks below can only find something the second exchange left behind.
    std::filesystem::remove(target);

    // The same request is used again with just its URL changed, so it still downloads to target.
    request.url = server.redirect(302, other.origin() + "/package.zip");
    response = fetch(client, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, net::kErrorRedirectToAnotherOrigin);
    EXPECT_FALSE(std::filesystem::exists(target));
    // The folder must be empty, which also rules out a partial download under another name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()), {}), 0);
    EXPECT_EQ(other.count(), 0u);
}

TEST_F(RedirectTest, aRedirectLoopEndsAfterTenHops)
{
    RedirectingServer server;
    net::HttpClient client;
    net::HttpRequest request;
    request.url = server.url("/loop");
    const auto response = fetch(client, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, net::kErrorTooManyRedirects);
    // The first request plus ten followed redirects make 11 visits; the eleventh answer's Location
    // is not followed.
    EXPECT_EQ(server.loops(), 11);
}

// http to https on the same host and port is followed: the exchange goes on
// over TLS to the same port (where the certificate is checked as ever).
TEST_F(RedirectTest, anUpgradeToHttpsOnTheSameHostAndPortIsFollowed)
{
    UpgradingServer server;
    net::HttpClient client;
    net::HttpRequest request;
    request.url = server.url("http", "/account");
    const auto response = fetch(client, request);
    // An error is expected even though the redirect is followed, since the server hangs up on the
    // TLS greeting. What matters is that it is not the refusal of a foreign origin.
    ASSERT_TRUE(response.error);
    EXPECT_NE(response.error->code, net::kErrorRedirectToAnotherOrigin);
    EXPECT_EQ(server.plainRequests(), 1);
    // Proves that the client really came back over TLS on the same port, and did so once.
    EXPECT_EQ(server.tlsGreetings(), 1);
}

// A redirect's own body is dropped, but it is read, so it counts toward the
// cap together with the reply's: past it, the caller gets the error alone.
TEST_F(RedirectTest, aRedirectsBodyCountsTowardTheCapAndIsNeverHanded)
{
    RedirectingServer server;
    net::HttpClient client;
    // 13 bytes for "redirect body" and 6 for "landed" make 19. A cap of 19 just fits; 18 fails,
    // although the final body alone would fit easily.
    const std::uint64_t both = std::string("redirect body").size() + std::string("landed").size();
    for (const std::uint64_t cap : { both, both - 1 }) {
        // Adds the cap to any failure message, since both rounds run the same lines.
        SCOPED_TRACE(cap);
        net::HttpRequest request;
        request.url = server.redirect(302, "/landing");
        request.maxBodyBytes = cap;
        const auto response = fetch(client, request);
        if (cap == both) {
            EXPECT_FALSE(response.error);
            EXPECT_EQ(response.body, "landed");
            continue;
        }
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->code, net::kErrorDataLengthExceedsMaximum);
        // Nothing of the part that did fit may be returned alongside the error.
        EXPECT_EQ(response.body, "");
    }
}

} // namespace
