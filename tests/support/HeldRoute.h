// HeldRoute holds the book stand-in's answers of one route on the service's
// thread until opened, so a test can look at the app while that reply is on
// its way; a scripted reply is held by calling `waitHere` from its hold. The
// fixture opens it before the service stops.
#pragma once

#include "tools/bookservice/BookService.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace testsupport {

class HeldRoute {
public:
    // Installs a hold of `route` as the service's route hook.
    static std::shared_ptr<HeldRoute> on(bookservice::BookService& service, std::string route)
    {
        auto held = std::make_shared<HeldRoute>(std::move(route));
        service.setRouteHook(
            [held](const std::string& asked, bool answered) { held->hold(asked, answered); });
        return held;
    }
    explicit HeldRoute(std::string route)
        : m_route(std::move(route))
    {
    }
    bool arrived() const
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    // Marks the answer arrived and waits, on the service's thread, till opened.
    void waitHere()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    void hold(const std::string& route, bool answered)
    {
        if (route != m_route || answered)
            return;
        waitHere();
    }

    const std::string m_route;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_arrived = false;
    bool m_open = false;
};

} // namespace testsupport
