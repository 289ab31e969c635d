#pragma once

// LoopbackServer is what every stand-in service shares: an HTTP server on
// 127.0.0.1 in a thread of its own, one handler for every GET and POST.
// start() binds and waits until the server listens before it returns, so a
// request sent afterwards is never refused and stop() always reaches it.

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace standin {

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // For the connection settings of each service.
    httplib::Server& http() { return m_server; }
    void handleAll(Handler handler);
    // handleAll, one request per connection so stop() never waits on an idle
    // one, with a generous wait for that request's bytes: with none, a loaded
    // machine closed connections before their first request arrived.
    void handleAllOneRequestPerConnection(Handler handler);

    // Port 0: a free one. Answers the port, or 0 when it could not bind.
    int start(int port = 0);
    void stop();
    bool running() const { return m_thread.joinable(); }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace standin
