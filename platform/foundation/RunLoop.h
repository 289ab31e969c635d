// RunLoop is the app's main loop: the GLib default main context, run on the
// main thread, plus the app's timers and its one clock. Main-queue jobs and
// timers run only on the main thread, in the order they became due.
// initialize() must be called once on the main thread before anything posts.
#pragma once

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace foundation {

class RunLoop {
public:
    static void initialize();
    // Runs `work`, stopping there an exception it throws and logging its type
    // (never its text), as the loop does for its jobs and timers: for every
    // call GLib, GTK or the web engine makes into the app, where unwinding
    // through their C frames would end the program. `what` names the work in
    // the log ("timer").
    static void runGuarded(const std::function<void()>& work, const char* what);
    static bool isMainThread();

    // The clock every timer, delay and animation reads.
    static Clock& clock();
    static double now() { return clock().now(); }
    // Installs a fresh manual clock (tests) and returns it; pending timers are
    // re-based so they stay the same distance in the future.
    static std::shared_ptr<ManualClock> useManualClock();
    static void useSystemClock();
    // Manual clock only: moves time forward by `seconds`, running main-queue
    // work and firing due timers in order on the way. Main thread only.
    static void advance(double seconds);

    // Runs the loop until quit() (the app's main loop).
    static void run();
    static void quit();
    // Spins the loop until `done` answers true or `realTimeoutSeconds` of real
    // time pass; answers whether `done` became true. Main thread only.
    static bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 5.0);
    // Runs main-queue work and due events until nothing is pending.
    static void drain();

    // Timers, for Timer and dispatchAfter. Fire on the main thread.
    using TimerId = unsigned long long;
    static TimerId addTimer(double fireTime, double interval, std::function<void()> fire);
    static void removeTimer(TimerId id);
    // Drops every pending timer (shutdown, and between tests).
    static void cancelAllTimers();
    static std::size_t pendingTimerCount();
};

// `GuardedCallback<f>::call` is `f` as a C callback that runs guarded
// (RunLoop::runGuarded): what `f` throws is logged, and the callback answers
// a zero value (FALSE: not handled).
template <auto callback> struct GuardedCallback;

template <typename R, typename... Args, R (*callback)(Args...)> struct GuardedCallback<callback> {
    static R call(Args... args)
    {
        if constexpr (std::is_void_v<R>) {
            RunLoop::runGuarded([&] { callback(args...); }, "toolkit callback");
        } else {
            R result {};
            RunLoop::runGuarded([&] { result = callback(args...); }, "toolkit callback");
            return result;
        }
    }
};

} // namespace foundation
