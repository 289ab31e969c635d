/*
 * Runs jobs on three kinds of queue behind one interface: the main queue hands them to the run
 * loop, the two global queues feed one shared pool of workers, and a serial queue owns a thread.
 * Each notes the running queue in a thread-local pointer around a job, and the check for the
 * current queue and the inline path of sync() rest on that pointer. Delayed jobs wait as run loop
 * timers and are then passed on to their queue. The main queue, the global queues and the pool are
 * created on first use and not deleted, so references to them stay valid for the life of the
 * process.
 */
#include "platform/foundation/Queue.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopInternal.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

namespace {

    // The queue whose job this thread is running; null between jobs. On the main thread null is
    // read as the main queue, see current().
    thread_local Queue* t_currentQueue = nullptr;

    class MainQueue final : public Queue {
    public:
        // Wraps the job so that current() answers this queue while it runs. The earlier value is
        // put back afterwards, which matters when a job runs the loop again and another job is
        // dispatched inside it.
        void async(Job job) override
        {
            detail::postToMain([job = std::move(job), this] {
                // Restored also when the job throws (the run loop goes on).
                struct Restore {
                    Queue* previous;
                    ~Restore() { setCurrent(previous); }
                } restore { current() };
                setCurrent(this);
                job();
            });
        }
        const std::string& label() const override { return m_label; }

    private:
        std::string m_label = "main";
    };

    class GlobalQueue;

    // The shared workers behind the two global queues; high-priority jobs are
    // taken first.
    class ThreadPool {
    public:
        // At least four workers, also where hardware_concurrency() answers 0 for unknown. They are
        // detached and use the members without end, so a pool must not be destroyed once made.
        ThreadPool()
        {
            unsigned count = std::max(4u, std::thread::hardware_concurrency());
            for (unsigned i = 0; i < count; ++i)
                std::thread([this] { work(); }).detach();
        }
        // Notifies after the lock is released, so the woken worker does not run straight into a
        // held mutex.
        void push(Queue::Priority priority, Queue* queue, Queue::Job job)
        {
            {
                std::lock_guard lock(m_mutex);
                auto& jobs = priority == Queue::Priority::High ? m_high : m_default;
                jobs.push_back({ queue, std::move(job) });
            }
            m_ready.notify_one();
        }

    private:
        struct Item {
            Queue* queue;
            Queue::Job job;
        };
        void work();
        std::mutex m_mutex;
        std::condition_variable m_ready;
        std::deque<Item> m_high;
        std::deque<Item> m_default;
    };

    class GlobalQueue final : public Queue {
    public:
        GlobalQueue(ThreadPool& pool, Priority priority, std::string label)
            : m_pool(pool)
            , m_priority(priority)
            , m_label(std::move(label))
        {
        }
        void async(Job job) override { m_pool.push(m_priority, this, std::move(job)); }
        const std::string& label() const override { return m_label; }

    private:
        ThreadPool& m_pool;
        Priority m_priority;
        std::string m_label;
    };

    // Each worker takes one job at a time and runs it outside the lock. The high list is looked at
    // first on every round, so a default job waits as long as a high one is queued.
    void ThreadPool::work()
    {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_high.empty() || !m_default.empty(); });
                auto& jobs = !m_high.empty() ? m_high : m_default;
                item = std::move(jobs.front());
                jobs.pop_front();
            }
            t_currentQueue = item.queue;
            item.job();
            // Drops the job's captures while its queue still counts as current, so destructors
            // they run see the same current() as the job did.
            item.job = nullptr;
            t_currentQueue = nullptr;
        }
    }

    ThreadPool& pool()
    {
        static auto* threadPool = new ThreadPool; // workers run for the life of the process
        return *threadPool;
    }

    // One thread per serial queue; it finishes the queued jobs before it stops.
    class SerialQueue final : public Queue {
    public:
        // The thread starts last, once the state and label exist, and gets its own reference to
        // the state.
        explicit SerialQueue(std::string label)
            : m_state(std::make_shared<State>())
            , m_label(std::move(label))
        {
            m_thread = std::thread([state = m_state, this] { work(state, this); });
        }
        // Asks the thread to stop and waits for it, so dropping the last reference blocks until
        // the jobs still queued are done. A thread cannot join itself, hence the other branch when
        // the release happens on the queue's own thread.
        ~SerialQueue() override
        {
            {
                std::lock_guard lock(m_state->mutex);
                m_state->stopping = true;
            }
            m_state->ready.notify_one();
            if (std::this_thread::get_id() == m_thread.get_id())
                m_thread.detach(); // the last owner let go from one of our own jobs
            else
                m_thread.join();
        }
        void async(Job job) override
        {
            {
                std::lock_guard lock(m_state->mutex);
                m_state->jobs.push_back(std::move(job));
            }
            m_state->ready.notify_one();
        }
        const std::string& label() const override { return m_label; }

    private:
        struct State {
            std::mutex mutex;
            std::condition_variable ready;
            std::deque<Job> jobs;
            bool stopping = false;
        };
        // Static and working on its own reference to the state, because the queue object may be
        // destroyed by one of the jobs while this loop is still running.
        static void work(std::shared_ptr<State> state, Queue* self)
        {
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(state->mutex);
                    state->ready.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
                    // Empty after the wait means stopping was set. With three jobs left at that
                    // moment, the loop runs all three before it returns here.
                    if (state->jobs.empty())
                        return;
                    job = std::move(state->jobs.front());
                    state->jobs.pop_front();
                }
                t_currentQueue = self;
                job();
                // The captures may hold the last reference to the queue; releasing them here then
                // runs its destructor on this very thread.
                job = nullptr;
                t_currentQueue = nullptr;
            }
        }
        std::shared_ptr<State> m_state;
        std::string m_label;
        std::thread m_thread;
    };

} // namespace

// Runs inline where waiting would mean waiting for oneself: on a serial queue's own thread, or on
// the main thread for the main queue. Elsewhere the caller's thread blocks, so two serial queues
// must not sync onto each other at the same time.
void Queue::sync(const Job& job)
{
    if (isCurrent() || (this == &main() && RunLoop::isMainThread())) {
        job();
        return;
    }
    std::promise<void> done;
    // Capturing by reference works because this frame waits below until the job has run.
    async([&] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

Queue& Queue::main()
{
    static auto* mainQueue = new MainQueue;
    return *mainQueue;
}

// Either priority creates both queues on the first call, and with them the pool and its threads.
Queue& Queue::global(Priority priority)
{
    static auto* high = new GlobalQueue(pool(), Priority::High, "global.high");
    static auto* normal = new GlobalQueue(pool(), Priority::Default, "global.default");
    return priority == Priority::High ? *high : *normal;
}

std::shared_ptr<Queue> Queue::makeSerial(std::string label)
{
    return std::make_shared<SerialQueue>(std::move(label));
}

// On the main thread, code outside any job, such as a timer block, counts as running on the main
// queue.
Queue* Queue::current()
{
    if (!t_currentQueue && RunLoop::isMainThread())
        return &main();
    return t_currentQueue;
}

void Queue::setCurrent(Queue* queue) { t_currentQueue = queue; }

int Queue::usableProcessors()
{
    // The mask counts only the processors allowed: a process bound to 2 of 8 gets 2. The call can
    // fail, for instance when the machine has more processors than cpu_set_t can hold; then the
    // general count is used, raised to 1 if it is unknown.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Sets a one-shot timer; a negative delay counts as 0. The queue is held by reference, so it must
// outlive the delay. Timers fire on the run loop's thread, so a job for the main queue runs at
// once instead of being posted a second time.
void dispatchAfter(double seconds, Queue& queue, Queue::Job job)
{
    RunLoop::addTimer(RunLoop::now() + std::max(0.0, seconds), 0, [&queue, job = std::move(job)]() mutable {
        if (&queue == &Queue::main())
            job();
        else
            queue.async(std::move(job));
    });
}

} // namespace foundation
