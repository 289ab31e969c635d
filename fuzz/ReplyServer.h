// The account fuzz programs' service: a loopback server of the program's own
// that answers every request with the current body, keeping a header of the
// requests to one path; and a wait for the exchanges it answers.
#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkThread.h"

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fuzzreplies {

class ReplyServer {
public:
    // The values of `header` in the requests to `path` are kept ("" keeps none).
    explicit ReplyServer(std::string path = {}, std::string header = {})
        : m_path(std::move(path))
        , m_header(std::move(header))
    {
        auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            if (!m_path.empty() && request.path == m_path)
                m_kept.push_back(request.get_header_value(m_header));
            response.set_content(m_body, "application/json");
        };
        // One request per connection: a kept connection holds a server thread
        // for its keep-alive time and the next request waits for it.
        m_server.set_keep_alive_max_count(1);
        m_server.Get(".*", answer);
        m_server.Post(".*", answer);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    // The body of every answer from now on; what was kept is forgotten.
    void setBody(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
        m_kept.clear();
    }
    std::vector<std::string> kept()
    {
        std::lock_guard lock(m_mutex);
        return m_kept;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    const std::string m_path;
    const std::string m_header;
    httplib::Server m_server;
    std::mutex m_mutex;
    std::string m_body;
    std::vector<std::string> m_kept;
    int m_port = 0;
    std::thread m_thread;
};

// Until no exchange is under way and the completions have run, `rounds`
// deep (a reply may start the next request). An exchange that never ends is
// left to the fuzzer's -timeout: a limit here tripped on a loaded machine.
inline void settle(int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        auto idle = std::make_shared<bool>(false);
        net::NetworkThread::shared().whenIdle([idle] { *idle = true; });
        while (!foundation::RunLoop::runUntil([idle] { return *idle; }, 3600)) { }
        foundation::RunLoop::drain();
    }
}

} // namespace fuzzreplies
