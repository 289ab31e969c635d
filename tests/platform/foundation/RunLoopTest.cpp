/*
 * Checks that jobs and timers run on the right thread, in the right order and at the right time.
 * The clock stands still until advance() moves it, so due times can be tested exactly; one test
 * switches to the system clock instead. Where work crosses to another thread, the main thread
 * turns its loop with runUntil until a flag or count shows the work is done, within guardSeconds.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Timer.h"
#include "tests/support/TestHome.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace foundation;

namespace {

class RunLoopTest : public testsupport::TestHome { };

TEST_F(RunLoopTest, jobPostedFromWorkerRunsOnMainThread)
{
    std::atomic<bool> ranOnMain { false };
    std::atomic<bool> done { false };
    Queue::global().async([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        Queue::main().async([&] {
            ranOnMain = RunLoop::isMainThread() && Queue::main().isCurrent();
            done = true;
        });
    });
    ASSERT_TRUE(RunLoop::runUntil([&] { return done.load(); }, testsupport::guardSeconds()));
    EXPECT_TRUE(ranOnMain);
}

TEST_F(RunLoopTest, mainQueueKeepsPostingOrderAcrossThreads)
{
    // Needs no lock: the worker only posts, while the pushes run on the main thread, which also
    // reads the result.
    std::vector<int> order;
    constexpr int count = 500;
    std::thread worker([&] {
        for (int i = 0; i < count; ++i)
            Queue::main().async([&order, i] { order.push_back(i); });
    });
    // The main thread is blocked here, so all 500 jobs are waiting before the loop runs the first
    // one.
    worker.join();
    ASSERT_TRUE(RunLoop::runUntil([&] { return order.size() == count; }, testsupport::guardSeconds()));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(order[i], i);
}

TEST_F(RunLoopTest, timersFireInOrderUnderManualClock)
{
    std::vector<std::string> fired;
    // Created before the earlier timer on purpose: due time decides the firing order, not the
    // order of creation.
    auto late = Timer::scheduled(2.0, false, [&](Timer&) { fired.push_back("late"); });
    auto early = Timer::scheduled(0.5, false, [&](Timer&) { fired.push_back("early"); });
    auto repeating = Timer::scheduled(0.75, true, [&](Timer&) { fired.push_back("tick"); });

    advance(0.4);
    EXPECT_TRUE(fired.empty());
    advance(1.7); // now 2.1: early at 0.5, ticks at 0.75 and 1.5, late at 2.0
    EXPECT_EQ(fired, (std::vector<std::string> { "early", "tick", "tick", "late" }));
    EXPECT_FALSE(early->isValid());
    EXPECT_TRUE(repeating->isValid());

    // Left valid, the repeating timer would tick seven more times between 2.1 and 7.1, at 2.25 up
    // to 6.75.
    repeating->invalidate();
    advance(5);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(RunLoopTest, delayedJobDoesNotRunBeforeItsTime)
{
    int runs = 0;
    dispatchAfter(1.0, Queue::main(), [&] { ++runs; });
    // Runs whatever is ready now; a delayed job wrongly queued at once would run here and fail the
    // first count.
    RunLoop::drain();
    advance(0.999);
    EXPECT_EQ(runs, 0);
    advance(0.001);
    EXPECT_EQ(runs, 1);
}

TEST_F(RunLoopTest, delayedJobOnWorkerQueueRunsThere)
{
    auto serial = Queue::makeSerial("test.serial");
    std::atomic<bool> onSerial { false };
    std::atomic<bool> done { false };
    dispatchAfter(3.0, *serial, [&] {
        onSerial = serial->isCurrent();
        done = true;
    });
    advance(3.0);
    // Moving the clock only makes the job due. It runs on the serial queue's own thread, so its
    // result has to be waited for.
    ASSERT_TRUE(RunLoop::runUntil([&] { return done.load(); }, testsupport::guardSeconds()));
    EXPECT_TRUE(onSerial);
}

TEST_F(RunLoopTest, timerInvalidatedInsideItsBlockStops)
{
    int ticks = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer& self) {
        // Ten seconds hold ten ticks; invalidating on the third must drop the other seven,
        // although a single advance() covers them all.
        if (++ticks == 3)
            self.invalidate();
    });
    advance(10);
    EXPECT_EQ(ticks, 3);
}

TEST_F(RunLoopTest, serialQueueRunsOneJobAtATimeInOrder)
{
    auto serial = Queue::makeSerial("test.order");
    std::vector<int> seen;
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    for (int i = 0; i < 200; ++i) {
        serial->async([&, i] {
            // fetch_add returns the count before the addition, so anything but 0 means another job
            // is still inside its block.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            seen.push_back(i);
            running.fetch_sub(1);
        });
    }
    // The empty job lines up behind the 200 others, so once sync returns they have all finished
    // and the plain vector can be read here.
    serial->sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
}

TEST_F(RunLoopTest, syncOnOwnQueueRunsInline)
{
    auto serial = Queue::makeSerial("test.reentrant");
    bool inner = false;
    // If the inner sync waited for its turn, it would wait for the outer job, which is itself
    // waiting for the inner one: a deadlock.
    serial->sync([&] { serial->sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
    Queue::main().sync([&] { inner = false; });
    EXPECT_FALSE(inner);
}

TEST_F(RunLoopTest, systemClockTimerFiresInRealTime)
{
    RunLoop::useSystemClock();
    bool fired = false;
    auto timer = Timer::scheduled(0.02, false, [&](Timer&) { fired = true; });
    EXPECT_TRUE(RunLoop::runUntil([&] { return fired; }, testsupport::guardSeconds()));
}

TEST_F(RunLoopTest, aJobThatThrowsIsLoggedAndTheJobsBehindItRun)
{
    std::vector<std::string> lines;
    auto sink = Log::addSink([&](Log::Level level, const std::string& line) {
        if (level == Log::Level::Error)
            lines.push_back(line);
    });
    std::vector<std::string> ran;
    auto thrower = [&](const char* name) {
        // The name is captured by value because the parameter is gone by the time the job runs.
        return [&ran, name] {
            ran.push_back(name);
            throw std::runtime_error("token=s3cret");
        };
    };

    // Jobs posted to the main queue, run by GLib's dispatch.
    Queue::main().async([&] { ran.push_back("first"); });
    Queue::main().async(thrower("throws"));
    // An int is not a std::exception, so a handler for that type alone would miss it. This job
    // records no name, only an error line.
    Queue::main().async([&] { throw 7; });
    Queue::main().async(
        [&] { ran.push_back(Queue::current() == &Queue::main() ? "after, on main" : "after, off main"); });
    RunLoop::drain();
    EXPECT_EQ(ran, (std::vector<std::string> { "first", "throws", "after, on main" }));

    // Delayed jobs, fired by the manual clock.
    ran.clear();
    dispatchAfter(1, Queue::main(), thrower("timer throws"));
    dispatchAfter(2, Queue::main(), [&] { ran.push_back("later timer"); });
    advance(3);
    EXPECT_EQ(ran, (std::vector<std::string> { "timer throws", "later timer" }));

    // One line for each throwing job: the named one, the int and the delayed one.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

} // namespace
