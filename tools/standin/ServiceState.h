#pragma once

// ServiceState is what each stand-in service keeps besides its own data: the
// loopback server, the lock over all of the service's state, and the stop
// that wakes every reply still waiting (a delayed or held reply ends early
// when the service stops, so stopping never waits on one).

#include "tools/standin/LoopbackServer.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace standin {

struct ServiceState {
    virtual ~ServiceState() = default;

    // Listens (port 0: a free one), also again after a stop; answers the
    // port, or 0 when it could not bind.
    int start(int port);
    // Wakes every wait on `changed`, then stops the server.
    void stop();

    LoopbackServer server;
    mutable std::mutex mutex;
    // Waited on by held replies; notified on stop and on what they wait for.
    std::condition_variable changed;
    bool stopped = false; // under `mutex`

    // What the server is given: every request goes to handle(), or is
    // redirected while a redirect is set.
    LoopbackServer::Handler handler();

    // From now on every route, whatever its method, answers `status` (302,
    // 307, ...) with a Location on `origin` ("http://127.0.0.1:N") and the
    // request's own path and query; an empty origin ends it. Redirected
    // requests are counted, not handled or recorded.
    void redirectEveryRoute(std::string origin, int status);
    std::size_t redirectedCount() const;

private:
    std::string m_redirectOrigin; // under `mutex`
    int m_redirectStatus = 0;
    std::size_t m_redirected = 0;

protected:
    // Answers one request, on one of the server's threads.
    virtual void handle(const httplib::Request& request, httplib::Response& response) = 0;
};

} // namespace standin
