#pragma once

// NetworkThread runs every HTTP exchange of the process on one thread with the
// curl multi interface, and posts each completion to the main queue. Other
// threads only enqueue commands; the handles belong to the thread.

#include "platform/net/HttpError.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace net {

struct Transfer;

class NetworkThread {
public:
    static NetworkThread& shared();

    void start(std::shared_ptr<Transfer> transfer);
    void cancel(std::shared_ptr<Transfer> transfer);
    // Ends a running exchange with the timed-out error, `limit` naming the
    // limit that ended it (the run loop's watch of the idle and whole limits).
    void timeOut(std::shared_ptr<Transfer> transfer, std::string limit);
    // Posts `done` to the main queue once no exchange is under way: after the
    // completions of every exchange started before the call.
    void whenIdle(std::function<void()> done);

    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

private:
    NetworkThread();
    ~NetworkThread();

    struct Command {
        enum class Kind { Start, End, WhenIdle } kind = Kind::Start;
        std::shared_ptr<Transfer> transfer;
        std::function<void()> whenIdle;
        // End: what the caller hears.
        HttpError why;
    };

    void enqueue(Command command);

    void run();
    void begin(const std::shared_ptr<Transfer>& transfer);
    // After a reply: starts the next hop of a redirect within the request's
    // origin and answers true, or notes why a redirect ends the exchange.
    bool followRedirect(Transfer& transfer);
    // `endedHere`: the exchange was ended on this side (cancelled, or a limit
    // the run loop watches), not by curl.
    void finish(std::shared_ptr<Transfer> transfer, int curlCode, std::optional<HttpError> endedHere = {});

    void* m_multi;
    std::mutex m_mutex;
    std::deque<Command> m_commands;
    bool m_stopping = false;
    std::set<std::shared_ptr<Transfer>> m_active; // network thread only
    std::vector<std::function<void()>> m_idleWaiters; // network thread only
    std::thread m_thread;
};

} // namespace net
