// NotificationCenter delivers named notifications to observers, synchronously,
// on the thread that posts them: an observer that touches the UI moves to the
// main queue itself. An observer is called for a name (or for every name when
// its name is empty) and, when it gave a sender, only for that sender.
#pragma once

#include "platform/foundation/Observation.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace foundation {

struct Notification {
    std::string name;
    const void* sender = nullptr; // the posting object, when an object posts
    Value object; // an object that is a dictionary or other value
    Value userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    [[nodiscard]] Observation addObserver(std::string name, const void* sender, Handler handler);
    [[nodiscard]] Observation addObserver(std::string name, Handler handler)
    {
        return addObserver(std::move(name), nullptr, std::move(handler));
    }
    void post(const Notification& notification);
    void post(std::string name, const void* sender = nullptr, Value userInfo = Value());

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Registry;
    std::shared_ptr<Registry> m_registry;
};

} // namespace foundation
