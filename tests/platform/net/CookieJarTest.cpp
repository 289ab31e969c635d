// What a reply's Set-Cookie leaves in a client's jar: only cookie values, and
// a bounded number of them for each host.
#include "platform/net/CookieJar.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/net/RawHttp.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A loopback server that answers every request with the cookies it carried
// (its "Cookie" header as the body) and with the Set-Cookie lines
// `setCookies` gives for its path, byte for byte: a library server would
// refuse some of the bytes these tests send. A path under "/cut/" gets its
// status and Set-Cookie lines and then the connection ends, inside the headers.
class CookieServer {
public:
    using SetCookies = std::function<std::vector<std::string>(const std::string& path)>;

    explicit CookieServer(SetCookies setCookies)
        : m_setCookies(std::move(setCookies))
    {
        m_fd = rawhttp::listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~CookieServer()
    {
        // Wakes the accept, which then fails and ends the loop.
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    std::string url(const std::string& path, const char* host = "127.0.0.1") const
    {
        return std::string("http://") + host + ":" + std::to_string(m_port) + path;
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            answer(connection);
            ::close(connection);
        }
    }
    void answer(int connection)
    {
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd entry { connection, POLLIN, 0 };
            if (::poll(&entry, 1, 20000) <= 0)
                return;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const auto pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        std::string cookies;
        if (const auto at = request.find("\r\nCookie: "); at != std::string::npos) {
            const auto start = at + 10;
            cookies = request.substr(start, request.find("\r\n", start) - start);
        }
        std::string reply
            = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: "
            + std::to_string(cookies.size()) + "\r\n";
        for (const auto& line : m_setCookies(path))
            reply += "Set-Cookie: " + line + "\r\n";
        if (!path.starts_with("/cut/"))
            reply += "\r\n" + cookies;
        for (std::string_view rest = reply; !rest.empty();) {
            const ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    SetCookies m_setCookies;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

class CookieJarTest : public testsupport::TestHome {
protected:
    std::optional<net::HttpResponse> fetch(
        net::HttpClient& client, const std::string& url, const std::string& ownCookie = {})
    {
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        net::HttpRequest request;
        request.url = url;
        if (!ownCookie.empty())
            request.setHeader("Cookie", ownCookie);
        client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }, "the reply"));
        return *result;
    }
    // The body of a GET, which the server makes the cookies the request carried.
    std::string cookiesSentWith(
        net::HttpClient& client, const std::string& url, const std::string& ownCookie = {})
    {
        const auto response = fetch(client, url, ownCookie);
        if (!response)
            return {};
        EXPECT_FALSE(response->error) << url;
        return response->body;
    }
    static std::vector<std::string> namesIn(const std::string& cookies)
    {
        std::vector<std::string> names;
        for (std::size_t start = 0; start < cookies.size();) {
            const auto end = std::min(cookies.find("; ", start), cookies.size());
            const auto pair = cookies.substr(start, end - start);
            names.push_back(pair.substr(0, pair.find('=')));
            start = end + 2;
        }
        return names;
    }
};

// A Set-Cookie value stays as it came and goes back as it is, quotes, spaces
// and bytes past ASCII too; only a control byte, which could end the header
// line, and a value past 4 KB are refused (curl refuses them too). A refused
// value never goes out, and another cookie of the host stays.
TEST_F(CookieJarTest, aSetCookieIsKeptAsItCameUnlessItCouldBreakARequest)
{
    struct Case {
        const char* name;
        std::string value;
        bool kept;
    };
    const Case cases[] = {
        { "quoted", "\"new\"", true },
        { "space", "a z", true },
        { "past ASCII", "caf\xc3\xa9", true },
        { "comma and backslash", "a,b\\c", true },
        { "tab", "a\tz", false },
        { "control character", "a\x01z", false },
        { "past 4 KB", std::string(net::kMaxCookieValueBytes + 1, 'c'), false },
    };
    CookieServer server([&cases](const std::string& path) -> std::vector<std::string> {
        if (path == "/other")
            return { "other=1; Path=/" };
        if (path == "/old")
            return { "plain=old; Path=/" };
        if (path.starts_with("/set/"))
            return { "plain=" + cases[std::stoul(path.substr(5))].value + "; Path=/" };
        return {};
    });
    net::HttpClient client;
    cookiesSentWith(client, server.url("/other"));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        cookiesSentWith(client, server.url("/old"));
        cookiesSentWith(client, server.url("/set/" + std::to_string(index)));
        const auto sent = cookiesSentWith(client, server.url("/look"));
        const bool carried = sent.find("plain=" + cases[index].value) != std::string::npos;
        EXPECT_EQ(carried, cases[index].kept) << sent.substr(0, 80);
        EXPECT_NE(sent.find("other=1"), std::string::npos) << sent.substr(0, 80);
    }
}

// Replies cut off inside their headers are pruned as ones that end: the jar
// keeps no more than fifty of a host's cookies.
TEST_F(CookieJarTest, repliesCutInsideTheirHeadersLeaveTheJarPruned)
{
    constexpr int kReplies = 3;
    constexpr int kNamesPerReply = 50;
    CookieServer server([](const std::string& path) -> std::vector<std::string> {
        std::vector<std::string> lines;
        for (int name = 0; name < kNamesPerReply; ++name)
            lines.push_back("n" + path.substr(5) + "_" + std::to_string(name) + "=v; Path=/");
        return lines;
    });
    net::HttpClient client;
    for (int reply = 0; reply < kReplies; ++reply)
        fetch(client, server.url("/cut/" + std::to_string(reply)));
    const auto sent = cookiesSentWith(client, server.url("/look"));
    EXPECT_EQ(namesIn(sent).size(), net::CookieJar::kMaxCookiesPerHost) << sent.substr(0, 80);
}

// Two cookies of 4 KB fill the most curl puts in a "Cookie" header, and it
// then leaves the request's own cookie out: the jar keeps a host's newest
// cookies within 4 KB, so a request's own cookie always goes with them.
TEST_F(CookieJarTest, largeCookiesNeverPushARequestsOwnCookieOut)
{
    const std::string large(4090, 'v');
    CookieServer server([&large](const std::string& path) -> std::vector<std::string> {
        if (path == "/large")
            return { "large1=" + large + "; Path=/", "large2=" + large + "; Path=/" };
        return {};
    });
    net::HttpClient client;
    cookiesSentWith(client, server.url("/large"));
    const auto sent = cookiesSentWith(client, server.url("/look"), "I=account");
    EXPECT_TRUE(sent.find("I=account") != std::string::npos)
        << "left out of " << sent.size() << " bytes of cookies";
    EXPECT_TRUE(sent.find("large2=" + large) != std::string::npos) << "the newest went";
}

// Replies that set ever more names keep a host's newest fifty (the oldest
// go), and another host's cookie stays.
TEST_F(CookieJarTest, aFloodOfSetCookieKeepsAHostsNewestFifty)
{
    constexpr int kReplies = 7;
    constexpr int kNamesPerReply = 50;
    CookieServer server([](const std::string& path) -> std::vector<std::string> {
        std::vector<std::string> lines;
        if (path == "/other")
            lines.push_back("other=1; Path=/");
        if (path.starts_with("/flood/")) {
            for (int name = 0; name < kNamesPerReply; ++name)
                lines.push_back("n" + path.substr(7) + "_" + std::to_string(name) + "=v; Path=/");
        }
        return lines;
    });
    net::HttpClient client;
    cookiesSentWith(client, server.url("/other", "localhost"));
    for (int reply = 0; reply < kReplies; ++reply)
        cookiesSentWith(client, server.url("/flood/" + std::to_string(reply)));

    const auto sent = cookiesSentWith(client, server.url("/look"));
    const auto names = namesIn(sent);
    EXPECT_EQ(names.size(), net::CookieJar::kMaxCookiesPerHost);
    for (const auto& name : names)
        EXPECT_TRUE(name.starts_with("n" + std::to_string(kReplies - 1) + "_"))
            << name << " outlived newer ones";
    EXPECT_EQ(cookiesSentWith(client, server.url("/look", "localhost")), "other=1");
}

} // namespace
