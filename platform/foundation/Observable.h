// Observable<T> is a value whose changes can be watched, for the few places
// where the app observes a property (a slider's value, a download state).
// Observers are called on the thread that sets the value, after it changed,
// with the old and the new value; every set() notifies, equal or not.
#pragma once

#include "platform/foundation/Observation.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace foundation {

template <class T> class Observable {
public:
    using Handler = std::function<void(const T& oldValue, const T& newValue)>;

    Observable() = default;
    explicit Observable(T initial)
        : m_value(std::move(initial))
    {
    }

    const T& get() const { return m_value; }
    void set(T value)
    {
        T old = std::exchange(m_value, std::move(value));
        std::vector<std::shared_ptr<Handler>> handlers;
        {
            std::lock_guard lock(m_observers->mutex);
            for (auto& [id, handler] : m_observers->handlers)
                handlers.push_back(handler);
        }
        for (auto& handler : handlers)
            (*handler)(old, m_value);
    }

    [[nodiscard]] Observation observe(Handler handler)
    {
        std::lock_guard lock(m_observers->mutex);
        auto id = m_observers->nextId++;
        m_observers->handlers.emplace(id, std::make_shared<Handler>(std::move(handler)));
        std::weak_ptr<Observers> weak = m_observers;
        return Observation([weak, id] {
            if (auto observers = weak.lock()) {
                std::lock_guard lock(observers->mutex);
                observers->handlers.erase(id);
            }
        });
    }

private:
    struct Observers {
        std::mutex mutex;
        std::map<unsigned long long, std::shared_ptr<Handler>> handlers;
        unsigned long long nextId = 1;
    };
    T m_value {};
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
};

} // namespace foundation
