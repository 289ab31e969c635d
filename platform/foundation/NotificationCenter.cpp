/*
 * Keeps observers in a registry and calls the matching ones on the posting thread. addObserver
 * returns an Observation whose closure switches the observer off and takes it out of the registry.
 * post picks its observers under the mutex but calls them after releasing it, so a handler may
 * post, add or remove observers itself.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace foundation {

struct NotificationCenter::Registry {
    struct Observer {
        std::string name;
        // Only compared as an address, never dereferenced. Null accepts every sender.
        const void* sender;
        NotificationCenter::Handler handler;
        // Atomic, because removal clears it and post reads it without holding the mutex.
        std::atomic<bool> active { true };
    };
    std::mutex mutex;
    std::map<unsigned long long, std::shared_ptr<Observer>> observers; // ordered by registration
    unsigned long long nextId = 1;
};

NotificationCenter::NotificationCenter()
    : m_registry(std::make_shared<Registry>())
{
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* center = new NotificationCenter; // observers may outlive static destruction order
    return *center;
}

Observation NotificationCenter::addObserver(std::string name, const void* sender, Handler handler)
{
    auto observer = std::make_shared<Registry::Observer>();
    observer->name = std::move(name);
    observer->sender = sender;
    observer->handler = std::move(handler);
    unsigned long long id;
    {
        std::lock_guard lock(m_registry->mutex);
        id = m_registry->nextId++;
        m_registry->observers.emplace(id, observer);
    }
    // The weak pointer lets an Observation outlive its center: once the registry is gone, only the
    // flag is cleared.
    std::weak_ptr<Registry> weakRegistry = m_registry;
    return Observation([weakRegistry, id, observer] {
        observer->active = false; // a post already under way skips it from now on
        if (auto registry = weakRegistry.lock()) {
            // Declared before the lock, so this reference is let go after the mutex is released.
            // Destroying a handler under the mutex could run code that calls the center again and
            // deadlocks.
            std::shared_ptr<Registry::Observer> removed;
            std::lock_guard lock(registry->mutex);
            auto it = registry->observers.find(id);
            if (it != registry->observers.end()) {
                removed = std::move(it->second);
                registry->observers.erase(it);
            }
        }
    });
}

void NotificationCenter::post(const Notification& notification)
{
    // An observer added by a handler during this post is not in the list and first hears the next
    // one. The shared pointers keep the listed observers alive until the loop ends.
    std::vector<std::shared_ptr<Registry::Observer>> matching;
    {
        std::lock_guard lock(m_registry->mutex);
        for (auto& [id, observer] : m_registry->observers) {
            if (!observer->name.empty() && observer->name != notification.name)
                continue;
            if (observer->sender && observer->sender != notification.sender)
                continue;
            matching.push_back(observer);
        }
    }
    for (auto& observer : matching) {
        // Checked just before each call, so when the first handler removes the second observer,
        // the second is not called.
        if (observer->active)
            observer->handler(notification);
    }
}

void NotificationCenter::post(std::string name, const void* sender, Value userInfo)
{
    Notification notification;
    notification.name = std::move(name);
    notification.sender = sender;
    notification.userInfo = std::move(userInfo);
    post(notification);
}

} // namespace foundation
