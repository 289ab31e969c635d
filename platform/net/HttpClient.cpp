#include "platform/net/HttpClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieJar.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Transfer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace net {

namespace {

    std::string seconds(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    // Times an exchange out once no byte has moved either way for its idle
    // limit, or once it has run for its whole limit, both on the run loop's
    // clock. A tick on the main thread compares the byte count with the last
    // one it saw.
    void watchLimits(const std::shared_ptr<Transfer>& transfer)
    {
        using foundation::RunLoop;
        struct Watch {
            std::atomic<RunLoop::TimerId> timer { 0 };
            std::uint64_t seen = 0;
            double startedAt = 0;
            double lastProgressAt = 0;
        };
        const double idle = transfer->request.idleTimeoutSeconds;
        const double total = transfer->request.totalTimeoutSeconds;
        double tick = 1.0;
        for (const double limit : { idle, total }) {
            if (limit > 0)
                tick = std::min(tick, limit);
        }
        auto watch = std::make_shared<Watch>();
        watch->startedAt = watch->lastProgressAt = RunLoop::now();
        std::weak_ptr<Transfer> weakTransfer = transfer;
        watch->timer = RunLoop::addTimer(watch->startedAt + tick, tick, [weakTransfer, watch, idle, total] {
            auto transfer = weakTransfer.lock();
            if (!transfer || transfer->finished) {
                RunLoop::removeTimer(watch->timer);
                return;
            }
            // Each limit is a moment (start + limit), compared with the clock
            // itself: the difference of two large readings can fall a hair
            // short of the limit at the very tick that reaches it.
            const double now = RunLoop::now();
            std::string limit;
            if (total > 0 && now >= watch->startedAt + total)
                limit = "whole limit: " + seconds(total) + " s";
            if (const auto moved = transfer->bytesMoved(); moved != watch->seen) {
                watch->seen = moved;
                watch->lastProgressAt = now;
            } else if (limit.empty() && idle > 0 && now >= watch->lastProgressAt + idle) {
                limit = "idle: nothing moved for " + seconds(idle) + " s";
            }
            if (!limit.empty()) {
                RunLoop::removeTimer(watch->timer);
                NetworkThread::shared().timeOut(transfer, std::move(limit));
            }
        });
    }

} // namespace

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

HttpClient::HttpClient(std::shared_ptr<CookieJar> cookieJar)
    : HttpClient()
{
    if (cookieJar)
        m_state->cookieJar = std::move(cookieJar);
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
    if (transfer->request.idleTimeoutSeconds > 0 || transfer->request.totalTimeoutSeconds > 0)
        watchLimits(transfer);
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
