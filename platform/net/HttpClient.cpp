#include "platform/net/HttpClient.h"

#include "platform/net/CookieJar.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Transfer.h"

#include <algorithm>
#include <mutex>

namespace net {

struct HttpClient::State {
    std::shared_ptr<CookieJar> cookieJar = std::make_shared<CookieJar>();
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Transfer>> running;
};

HttpClient::HttpClient()
    : m_state(std::make_shared<State>())
{
    // The network thread owns curl's global state; make it before the first jar.
    NetworkThread::shared();
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, Completion completion)
{
    NetworkThread& thread = NetworkThread::shared();
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->cookieJar = m_state->cookieJar;
    transfer->completion = std::move(completion);
    std::weak_ptr<State> weakState = m_state;
    transfer->onFinished = [weakState](Transfer* finished) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            std::erase_if(state->running, [finished](const auto& item) { return item.get() == finished; });
        }
    };
    {
        std::lock_guard lock(m_state->mutex);
        m_state->running.push_back(transfer);
    }
    thread.start(transfer);
    return std::make_shared<HttpTask>(transfer);
}

std::vector<std::shared_ptr<HttpTask>> HttpClient::runningTasks() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<std::shared_ptr<HttpTask>> tasks;
    for (const auto& transfer : m_state->running) {
        if (!transfer->finished)
            tasks.push_back(std::make_shared<HttpTask>(transfer));
    }
    return tasks;
}

void cancelTasksContaining(const std::vector<std::shared_ptr<HttpTask>>& tasks, std::string_view text)
{
    if (text.empty())
        return;
    for (const auto& task : tasks) {
        if (task && task->url().find(text) != std::string::npos)
            task->cancel();
    }
}

} // namespace net
