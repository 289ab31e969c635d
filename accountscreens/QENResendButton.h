// QENResendButton is the get-code button of the recovery and binding code
// screens with its resend countdown: start() disables it at once with
// "60秒后重发" and counts down a second at a time on the run loop's clock;
// at 0, or at finish(), it is enabled again as "重新获取". Only one countdown
// runs: starting again restarts it. The button's look follows the configured
// style (filled with the module's colours, or plain).
#pragma once

#include "accountscreens/QENCountdown.h"
#include "platform/ui/Button.h"

#include <functional>
#include <memory>
#include <string>

class QENResendButton {
public:
    static constexpr const char* kGetCode = "获取验证码";
    static constexpr const char* kGetAgain = "重新获取";
    static constexpr int kStart = 61;

    // `tapped` runs on touch-up-inside; it must not hold the screen strongly.
    explicit QENResendButton(std::function<void()> tapped);

    std::shared_ptr<ui::Button> button() const { return m_button; }
    void start();
    void finish();
    bool isCounting() const { return m_countdown.isRunning(); }
    int timeCount() const { return m_countdown.count(); }
    // "%ld秒后重发" filled with `count`.
    static std::string countdownTitle(int count);
    // What a get-code button shows at `count` seconds left: disabled with the
    // countdown, or, at 0, enabled again as "重新获取". Every code screen's
    // button shows its countdown through this.
    static void showCount(ui::Button& button, int count);

private:
    std::shared_ptr<ui::Button> m_button;
    QENCountdown m_countdown;
};
