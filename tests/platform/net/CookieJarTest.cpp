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
// refuse some of the bytes these tests send.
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
    // The body of a GET, which the server makes the cookies the request carried.
    std::string cookiesSentWith(net::HttpClient& client, const std::string& url)
    {
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        net::HttpRequest request;
        request.url = url;
        client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }, "the reply"));
        if (!result->has_value())
            return {};
        EXPECT_FALSE((**result).error) << url;
        return (**result).body;
    }
};

// Each value holds one byte that no cookie value may hold (a semicolon ends a
// Set-Cookie value, so it cannot stand in one), or is too long; the cookie
// before them stays and goes out with every request.
TEST_F(CookieJarTest, aSetCookieThatIsNoCookieValueIsNeitherKeptNorSent)
{
    const std::pair<const char*, std::string> cases[] = {
        { "control character", "a\x01z" },
        { "space", "a z" },
        { "double quote", "a\"z" },
        { "comma", "a,z" },
        { "backslash", "a\\z" },
        { "past ASCII", "a\xc3\xa9z" },
        { "past 4 KB", std::string(net::kMaxCookieValueBytes + 1, 'c') },
    };
    CookieServer server([&cases](const std::string& path) -> std::vector<std::string> {
        if (path == "/kept")
            return { "kept=plain; Path=/" };
        if (path.starts_with("/set/")) {
            const auto index = std::stoul(path.substr(5));
            return { "c" + std::to_string(index) + "=" + cases[index].second + "; Path=/" };
        }
        return {};
    });
    net::HttpClient client;
    cookiesSentWith(client, server.url("/kept"));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].first);
        cookiesSentWith(client, server.url("/set/" + std::to_string(index)));
        const auto sent = cookiesSentWith(client, server.url("/look"));
        EXPECT_EQ(sent.find("c" + std::to_string(index) + "="), std::string::npos) << sent.substr(0, 80);
        EXPECT_NE(sent.find("kept=plain"), std::string::npos) << sent.substr(0, 80);
    }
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
    std::vector<std::string> names;
    for (std::size_t start = 0; start < sent.size();) {
        const auto end = std::min(sent.find("; ", start), sent.size());
        const auto pair = sent.substr(start, end - start);
        names.push_back(pair.substr(0, pair.find('=')));
        start = end + 2;
    }
    EXPECT_EQ(names.size(), net::CookieJar::kMaxCookiesPerHost);
    for (const auto& name : names)
        EXPECT_TRUE(name.starts_with("n" + std::to_string(kReplies - 1) + "_"))
            << name << " outlived newer ones";
    EXPECT_EQ(cookiesSentWith(client, server.url("/look", "localhost")), "other=1");
}

} // namespace
