/*
 * Drives main-thread jobs and timers from a single GLib source on the default main context. Other
 * threads append jobs or timers under one mutex and wake the context; GLib then asks the source
 * whether work is ready and dispatches it, jobs before timers. Blocks are taken out under the lock
 * and run after it is released, so they may post, add or remove timers themselves. Time comes from
 * a replaceable clock: with the system clock the source fires timers, with the manual clock only
 * advance() does. initialize() records the calling thread as the main one and belongs before
 * anything that asks for it.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoopInternal.h"

#include <glib.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <unordered_map>

namespace foundation {

namespace {

    struct TimerEntry {
        double interval; // > 0 repeats
        // Shared, so that a block being fired stays alive when it removes its own timer, and a
        // repeating timer can be re-armed without copying the function.
        std::shared_ptr<std::function<void()>> fire;
    };

    struct LoopState {
        std::mutex mutex;
        std::thread::id mainThread;
        bool initialized = false;
        std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
        // Set only while the manual clock is in use, and then the same object as clock; the code
        // tests it to tell the two modes apart.
        std::shared_ptr<ManualClock> manualClock;
        std::deque<std::function<void()>> mainJobs;
        // Ordered by due time and then by id, so the first entry is the next to fire and timers
        // due at the same time fire in the order they were added.
        std::map<std::pair<double, RunLoop::TimerId>, TimerEntry> timers;
        // The due time of each pending timer by id, needed to rebuild its key in timers. Both maps
        // must change together under the mutex.
        std::unordered_map<RunLoop::TimerId, double> timerTimes;
        RunLoop::TimerId nextTimerId = 1;
        GSource* source = nullptr;
        GMainLoop* loop = nullptr;
    };

    LoopState& state()
    {
        static auto* loopState = new LoopState; // lives for the process; workers may post during exit
        return *loopState;
    }

    bool hasMainJobs()
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        return !s.mainJobs.empty();
    }

    // Earliest timer due time, or a negative value when there is none.
    double earliestTimer(LoopState& s) { return s.timers.empty() ? -1 : s.timers.begin()->first.first; }

    // Takes the whole batch in one swap and runs it without the lock. Jobs posted meanwhile go
    // into the next batch, so a job that posts itself again cannot hold this loop forever.
    void runMainJobs()
    {
        auto& s = state();
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard lock(s.mutex);
            jobs.swap(s.mainJobs);
        }
        for (auto& job : jobs)
            RunLoop::runGuarded(job, "main-queue job");
    }

    // Pops the earliest timer due at or before `limit` and re-arms it when it
    // repeats. Returns its block, or nullptr when nothing is due.
    std::shared_ptr<std::function<void()>> popDueTimer(double limit, double* dueTime)
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.timers.empty() || s.timers.begin()->first.first > limit)
            return nullptr;
        auto node = s.timers.extract(s.timers.begin());
        auto [time, id] = node.key();
        TimerEntry entry = std::move(node.mapped());
        *dueTime = time;
        // Re-armed before the block runs, so the block can already remove its own timer. Due at 10
        // with interval 1 and a limit of 13.5, the system clock gives 14.5 as the next time, while
        // the manual clock gives 11 and lets advance() fire every step.
        if (entry.interval > 0) {
            double next = time + entry.interval;
            if (!s.manualClock && next < limit)
                next = limit + entry.interval; // a late system timer skips the fires it missed
            s.timerTimes[id] = next;
            s.timers.emplace(std::make_pair(next, id), entry);
        } else {
            s.timerTimes.erase(id);
        }
        return entry.fire;
    }

    void fireDueSystemTimers()
    {
        auto& s = state();
        if (s.manualClock)
            return;
        double due = 0;
        // Read once for the whole round: a timer set for later than this moment waits for the next
        // dispatch, which keeps short repeating timers from occupying the loop.
        double now = s.clock->now();
        while (auto fire = popDueTimer(now, &due))
            RunLoop::runGuarded(*fire, "timer");
    }

    // Tells GLib whether work is ready and, if not, how long it may sleep. A timeout of -1 means
    // no limit: with no timer, or with the manual clock, only a wakeup or another source ends the
    // sleep.
    gboolean sourcePrepare(GSource*, gint* timeout)
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.mainJobs.empty()) {
            *timeout = 0;
            return TRUE;
        }
        double earliest = earliestTimer(s);
        if (s.manualClock || earliest < 0) {
            *timeout = -1;
            return FALSE;
        }
        double wait = earliest - s.clock->now();
        if (wait <= 0) {
            *timeout = 0;
            return TRUE;
        }
        *timeout = static_cast<gint>(std::ceil(wait * 1000.0));
        return FALSE;
    }

    // Asked again after the sleep, since a job may have arrived or a timer come due in the
    // meantime.
    gboolean sourceCheck(GSource*)
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.mainJobs.empty())
            return TRUE;
        double earliest = earliestTimer(s);
        return !s.manualClock && earliest >= 0 && earliest <= s.clock->now();
    }

    gboolean sourceDispatch(GSource*, GSourceFunc, gpointer)
    {
        runMainJobs();
        fireDueSystemTimers();
        return G_SOURCE_CONTINUE;
    }

    GSourceFuncs sourceFuncs = { sourcePrepare, sourceCheck, sourceDispatch, nullptr, nullptr, nullptr };

    // Creates the source once and attaches it to the default context. Posting and adding timers
    // call this too, so both work before initialize().
    void ensureSource()
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (s.source)
            return;
        s.source = g_source_new(&sourceFuncs, sizeof(GSource));
        g_source_set_priority(s.source, G_PRIORITY_DEFAULT);
        g_source_attach(s.source, nullptr);
    }

} // namespace

namespace detail {

    void postToMain(std::function<void()> job)
    {
        ensureSource();
        auto& s = state();
        bool wake;
        {
            std::lock_guard lock(s.mutex);
            // Only the first job in an empty queue needs to wake the loop; later ones join a batch
            // whose wakeup is already under way. The test and the push share one lock so that no
            // other post falls between them.
            wake = s.mainJobs.empty();
            s.mainJobs.push_back(std::move(job));
        }
        if (wake)
            g_main_context_wakeup(nullptr);
    }

} // namespace detail

void RunLoop::initialize()
{
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.mainThread = std::this_thread::get_id();
        s.initialized = true;
    }
    ensureSource();
}

// A job that throws is stopped here: unwinding on through GLib would drop
// every job queued behind it, completions owed exactly once among them. The
// log names only the exception's type; its text may carry data.
void RunLoop::runGuarded(const std::function<void()>& work, const char* what)
{
    try {
        work();
    } catch (const std::exception& error) {
        Log::error(std::string("A ") + what + " threw " + typeid(error).name() + "; the loop goes on");
    } catch (...) {
        Log::error(std::string("A ") + what + " threw; the loop goes on");
    }
}

// Before initialize() the stored id is that of no thread, so the answer is false everywhere.
bool RunLoop::isMainThread() { return std::this_thread::get_id() == state().mainThread; }

Clock& RunLoop::clock() { return *state().clock; }

// The new clock starts at the present time, so pending timers keep their distance. A second call
// makes another clock, and the one returned earlier no longer drives the loop.
std::shared_ptr<ManualClock> RunLoop::useManualClock()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto manual = std::make_shared<ManualClock>(s.clock->now());
    s.manualClock = manual;
    s.clock = manual;
    return manual;
}

void RunLoop::useSystemClock()
{
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.manualClock)
            return;
        // Keep pending timers the same distance in the future on the new scale.
        auto system = std::make_shared<SystemClock>();
        // With the manual clock at 100 and the system clock at 160 the shift is 60, so a timer due
        // at 105 moves to 165 and still has 5 seconds to go.
        double shift = system->now() - s.manualClock->now();
        decltype(s.timers) moved;
        for (auto& [key, entry] : s.timers) {
            moved.emplace(std::make_pair(key.first + shift, key.second), entry);
            s.timerTimes[key.second] = key.first + shift;
        }
        s.timers.swap(moved);
        s.manualClock.reset();
        s.clock = system;
    }
    // The loop may be asleep without a limit, as it does under the manual clock, and has to work
    // out a new timeout.
    g_main_context_wakeup(nullptr);
}

// Moves the manual clock forward step by step, stopping at each due time, so every block sees the
// time it was due. From 10, advance(3) fires a timer due at 11 with interval 1 at 11, 12 and 13.
// Negative seconds count as 0.
void RunLoop::advance(double seconds)
{
    auto& s = state();
    std::shared_ptr<ManualClock> manual;
    {
        std::lock_guard lock(s.mutex);
        manual = s.manualClock;
    }
    if (!manual) {
        Log::error("RunLoop::advance needs the manual clock");
        return;
    }
    double target = manual->now() + std::max(0.0, seconds);
    // Jobs already waiting run first, at the old time; timers they add within the span are then
    // fired by this same call.
    runMainJobs();
    double due = 0;
    while (auto fire = popDueTimer(target, &due)) {
        // A timer that was already overdue must not set the clock back.
        if (due > manual->now())
            manual->set(due);
        RunLoop::runGuarded(*fire, "timer");
        // Jobs posted by the timer run before the next timer, while the clock still shows this
        // one's time.
        runMainJobs();
    }
    manual->set(target);
    runMainJobs();
}

// Blocks until quit(). The pointer is published and cleared under the mutex, and cleared before
// the loop is released, so quit() does not reach a loop that has been freed.
void RunLoop::run()
{
    auto& s = state();
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
        std::lock_guard lock(s.mutex);
        s.loop = loop;
    }
    g_main_loop_run(loop);
    {
        std::lock_guard lock(s.mutex);
        s.loop = nullptr;
    }
    g_main_loop_unref(loop);
}

// Does nothing when no loop is running; the request is not remembered for a later run().
void RunLoop::quit()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.loop)
        g_main_loop_quit(s.loop);
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds)
{
    using namespace std::chrono;
    auto deadline
        = steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    // A short tick bounds each blocking iteration so the deadline is honoured
    // even when nothing else wakes the loop. It ranks below all other work:
    // an iteration dispatches only the most urgent ready sources, and once a
    // check takes longer than the tick (a full-screen snapshot does) a tick
    // of default rank would be ready every time and starve the web engine's
    // lower-ranked messages and drawing for good.
    GSource* tick = g_timeout_source_new(5);
    g_source_set_priority(tick, G_PRIORITY_LOW);
    g_source_set_callback(
        tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(tick, nullptr);
    bool finished = false;
    // The condition is tested before the deadline, so one that already holds answers true even
    // with a timeout of 0, and without running the loop.
    while (!(finished = done())) {
        if (steady_clock::now() >= deadline)
            break;
        g_main_context_iteration(nullptr, TRUE);
    }
    // Destroying detaches the tick from the context; the unref then gives back the reference held
    // since its creation.
    g_source_destroy(tick);
    g_source_unref(tick);
    return finished;
}

// Runs what is ready without blocking. Jobs are checked for separately because another thread may
// post one just after an idle iteration. The bound ends the call even if work keeps creating more
// work.
void RunLoop::drain()
{
    for (int i = 0; i < 100000; ++i) {
        bool dispatched = g_main_context_iteration(nullptr, FALSE);
        if (!dispatched && !hasMainJobs())
            return;
    }
}

// The fire time is a point on the loop's current clock, not a delay. An interval of 0 or less
// makes the timer fire once.
RunLoop::TimerId RunLoop::addTimer(double fireTime, double interval, std::function<void()> fire)
{
    ensureSource();
    auto& s = state();
    TimerId id;
    {
        std::lock_guard lock(s.mutex);
        id = s.nextTimerId++;
        s.timers.emplace(std::make_pair(fireTime, id),
            TimerEntry { interval, std::make_shared<std::function<void()>>(std::move(fire)) });
        s.timerTimes[id] = fireTime;
    }
    // A sleeping loop chose its timeout from the earlier timers and must look again in case this
    // one is due sooner.
    g_main_context_wakeup(nullptr);
    return id;
}

void RunLoop::removeTimer(TimerId id)
{
    auto& s = state();
    std::shared_ptr<std::function<void()>> dropped; // released outside the lock
    std::lock_guard lock(s.mutex);
    // An unknown id is ignored, which covers a one-shot timer that has already fired: its entry
    // went when it was popped.
    auto it = s.timerTimes.find(id);
    if (it == s.timerTimes.end())
        return;
    auto node = s.timers.find({ it->second, id });
    if (node != s.timers.end()) {
        dropped = node->second.fire;
        s.timers.erase(node);
    }
    s.timerTimes.erase(it);
}

void RunLoop::cancelAllTimers()
{
    auto& s = state();
    // Holds the removed timers until the lock is gone. Destroying a block can run destructors that
    // call removeTimer(), which would wait forever on a mutex this thread still held.
    decltype(s.timers) dropped;
    {
        std::lock_guard lock(s.mutex);
        dropped.swap(s.timers);
        s.timerTimes.clear();
    }
}

std::size_t RunLoop::pendingTimerCount()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.timers.size();
}

} // namespace foundation
