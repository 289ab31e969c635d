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
    return
        [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
}

void ServiceState::stop()
{
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    changed.notify_all();
    server.stop();
}

} // namespace standin
