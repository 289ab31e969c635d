/*
 * Puts an optional redirect in front of a service's handle() and keeps the stopped flag in step
 * with the server. The redirect is read under the lock for each request, so it can be changed
 * while the server runs.
 */
#include "tools/standin/ServiceState.h"

namespace standin {

int ServiceState::start(int port)
{
    if (!server.running()) {
        std::lock_guard lock(mutex);
        stopped = false;
    }
    return server.start(port);
}

LoopbackServer::Handler ServiceState::handler()
{
    return [this](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(mutex);
            if (!m_redirectOrigin.empty()) {
                ++m_redirected;
                response.status = m_redirectStatus;
                // The target includes the query, so /a?b=1 keeps it on the other origin.
                response.set_header("Location", m_redirectOrigin + request.target);
                return;
            }
        }
        handle(request, response);
    };
}

void ServiceState::redirectEveryRoute(std::string origin, int status)
{
    std::lock_guard lock(mutex);
    m_redirectOrigin = std::move(origin);
    m_redirectStatus = status;
}

std::size_t ServiceState::redirectedCount() const
{
    std::lock_guard lock(mutex);
    return m_redirected;
}

void ServiceState::stop()
{
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    // Waiters are woken first, because server.stop() joins the thread and a handler still waiting
    // would hold it up.
    changed.notify_all();
    server.stop();
}

} // namespace standin
