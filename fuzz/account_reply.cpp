// An account-service reply as the session reads it: the body every endpoint
// answers with (a loopback server of the harness's own), read by the
// automatic login (the login reply, then the user-info reply) or by the
// avatar address. The first byte picks the flow. The book service, which
// the login also asks, is the same server with the same body.
#include "account/DUVOApplication.h"
#include "account/QENUserCenterNetwork.h"
#include "account/User.h"
#include "account/session/AppUserDataManager.h"
#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Reachability.h"

#include <httplib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Answers every request with the current reply.
class ReplyServer {
public:
    ReplyServer()
    {
        auto answer = [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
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
    void setBody(std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::mutex m_mutex;
    std::string m_body;
    int m_port = 0;
    std::thread m_thread;
};

// Until no exchange is under way and the completions have run, a few rounds
// deep (a reply may start the next request). An exchange that never ends is
// left to the fuzzer's -timeout: a limit here tripped on a loaded machine.
void settle()
{
    for (int round = 0; round < 4; ++round) {
        auto idle = std::make_shared<bool>(false);
        net::NetworkThread::shared().whenIdle([idle] { *idle = true; });
        while (!foundation::RunLoop::runUntil([idle] { return *idle; }, 3600)) { }
        foundation::RunLoop::drain();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ReplyServer* server = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-account-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        net::Reachability::setOverride(true);
        auto* made = new ReplyServer;
        ::setenv(foundation::Settings::environmentName(QENUserCenterNetwork::kBaseURLSetting).c_str(),
            made->url().c_str(), 1);
        ::setenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(),
            (made->url() + "/").c_str(), 1);
        return made;
    }();
    if (size < 1)
        return 0;
    server->setBody(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    auto& session = DUVOApplication::sharedApplication();
    auto user = std::make_shared<User>();
    user->passid = 7;
    user->cookie = "uid=1&m=100&t=f";
    user->avatarURL = "kept";
    session.setUser(user);
    if (data[0] % 2 == 0) {
        if (!session.setUserLoginStyle(DUVOApplication::LoginStyleAccount))
            return 0;
        session.loginWithBlock([](bool) {});
    } else {
        AppUserDataManager::sharedManager().saveNewAvatarURL();
    }
    settle();
    session.setUser(nullptr);
    return 0;
}
