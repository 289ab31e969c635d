// DisplayLink calls its block once per frame (60 a second) on the run loop's
// clock until it is invalidated, for motion that a block animation cannot
// express (deceleration, springs). The block gets the clock's time.
#pragma once

#include <functional>
#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

class DisplayLink {
public:
    static constexpr double kFrameInterval = 1.0 / 60;

    explicit DisplayLink(std::function<void(double now)> frame);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void start();
    void invalidate();
    bool isRunning() const { return m_timer != nullptr; }

private:
    std::function<void(double)> m_frame;
    std::shared_ptr<foundation::Timer> m_timer;
};

} // namespace ui
