// Queue runs jobs somewhere else: the main queue on the main thread through the
// run loop, the global queues on a shared thread pool, serial queues one job at
// a time on a thread of their own. Long or blocking work goes to a global or
// serial queue and posts its result back with Queue::main().async.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace foundation {

class Queue {
public:
    enum class Priority { High, Default };
    using Job = std::function<void()>;

    virtual ~Queue() = default;
    virtual void async(Job job) = 0;
    // Runs the job and waits for it; runs it inline when already on this queue.
    void sync(const Job& job);
    bool isCurrent() const { return current() == this; }
    virtual const std::string& label() const = 0;

    static Queue& main();
    static Queue& global(Priority priority = Priority::Default);
    static std::shared_ptr<Queue> makeSerial(std::string label);
    // The queue whose job is running on this thread, or nullptr.
    static Queue* current();
    // The processors this process may run on: a container or taskset may
    // allow fewer than the machine has, and more threads than that only cost.
    static int usableProcessors();

protected:
    static void setCurrent(Queue* queue);
};

// Runs `job` on `queue` once `seconds` of the run loop's clock have passed.
void dispatchAfter(double seconds, Queue& queue, Queue::Job job);

} // namespace foundation
