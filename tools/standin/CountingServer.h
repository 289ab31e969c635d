#pragma once

// CountingServer is the other host of the redirect tests: a loopback server
// that answers every request as an agreeing service would (a success
// envelope, a cookie of its own) and records what reached it, so a test can
// show that nothing did and that none of its answers was believed.

#include "tools/standin/LoopbackServer.h"

#include <mutex>
#include <string>
#include <vector>

namespace standin {

class CountingServer {
public:
    struct Seen {
        std::string method;
        std::string target;
        std::string cookie;
        std::string body;
    };

    // What every answer carries; a client that believed it would show them.
    static constexpr const char* kCookie = "I=other-host; Path=/";
    static constexpr const char* kBody = "{\"code\":200,\"status\":1,\"msg\":\"ok\",\"message\":\"ok\","
                                         "\"data\":{\"balance\":999999,\"I\":\"other-host\"}}";

    CountingServer();
    // Port 0: a free one; answers the port, or 0.
    int start(int port = 0) { return m_server.start(port); }
    void stop() { m_server.stop(); }
    std::string origin() const { return m_server.origin(); }

    std::size_t count() const;
    std::vector<Seen> requests() const;

private:
    LoopbackServer m_server;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

} // namespace standin
