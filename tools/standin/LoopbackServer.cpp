/*
 * Runs a cpp-httplib server on a thread of its own between start() and stop(). Handlers are
 * registered first; start() then binds on the caller's thread and listens on the new one, and a
 * joinable thread marks the server as running.
 */
#include "tools/standin/LoopbackServer.h"

#include <chrono>
#include <utility>

namespace standin {

void LoopbackServer::handleAll(Handler handler)
{
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
}

void LoopbackServer::handleAllOneRequestPerConnection(Handler handler)
{
    m_server.set_keep_alive_max_count(1);
    m_server.set_keep_alive_timeout(5);
    m_server.set_tcp_nodelay(true);
    handleAll(std::move(handler));
}

int LoopbackServer::start(int port)
{
    // A second start keeps the port in use, whatever port it asks for.
    if (m_thread.joinable())
        return m_port;
    if (port == 0)
        m_port = m_server.bind_to_any_port("127.0.0.1");
    else
        m_port = m_server.bind_to_port("127.0.0.1", port) ? port : 0;
    if (m_port <= 0) {
        m_port = 0;
        return 0;
    }
    // Binding is done by now, so the port is known before the thread runs; the wait below gives up
    // after about two seconds.
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    for (int waited = 0; !m_server.is_running() && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_port;
}

void LoopbackServer::stop()
{
    if (m_thread.joinable()) {
        m_server.stop();
        m_thread.join();
    }
}

} // namespace standin
