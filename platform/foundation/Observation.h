// Observation is the handle of one registration (a notification observer, a
// log sink, a value observer). It is move-only; destroying it or calling
// reset() ends the registration, so an owner that dies stops being called.
#pragma once

#include <functional>
#include <utility>

namespace foundation {

class Observation {
public:
    Observation() = default;
    explicit Observation(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    Observation(Observation&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    Observation& operator=(Observation&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { reset(); }

    void reset()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

} // namespace foundation
