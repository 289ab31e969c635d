// QENCountdown counts whole seconds down on the run loop's clock for the
// code screens' resend button: one tick a second, each lowering the count by
// one and handing it on; below 1 it stops by itself. Only one countdown runs
// at a time: starting again replaces the running one. Its timer never
// outlives the countdown.
#pragma once

#include <functional>
#include <memory>

namespace foundation {
class Timer;
}

class QENCountdown {
public:
    using Tick = std::function<void(int count)>;

    QENCountdown() = default;
    ~QENCountdown();
    QENCountdown(const QENCountdown&) = delete;
    QENCountdown& operator=(const QENCountdown&) = delete;

    // Starts at `from`; with `tickNow` the first tick comes at once, else a second later.
    void start(int from, bool tickNow, Tick tick);
    void stop();
    bool isRunning() const;
    int count() const { return m_state ? m_state->count : 0; }

private:
    struct State {
        int count = 0;
        Tick tick;
        std::shared_ptr<foundation::Timer> timer;
    };
    static void tick(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
};
