// The splash advertisement's full-screen picture with its skip button, which
// also shows the seconds left. A one-second timer counts down; at zero, or on
// the skip button, the advertisement closes. Tapping the picture hands it to
// touchADBlock first and then closes.
#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <functional>
#include <memory>

class AdPassButton : public ui::Button {
public:
    static std::shared_ptr<AdPassButton> make();
    std::shared_ptr<ui::Label> passLabel;
    std::shared_ptr<ui::Label> secondsLabel;
    long duration = 0;
    void layoutSubviews() override;
};

class ScreenAdView : public ui::ImageView {
public:
    static std::shared_ptr<ScreenAdView> make(const ui::Rect& frame, long duration);
    ScreenAdView(const ui::Rect& frame, long duration);
    ~ScreenAdView() override;

    std::shared_ptr<AdPassButton> passButton() const { return m_passButton; }
    std::function<void()> passBlock;
    std::function<void()> touchADBlock;
    long duration() const { return m_duration; }
    long remaining() const { return m_remaining; }
    bool isCounting() const { return m_timer != nullptr; }

    // Closes: "start_out", the pass block (once), the timer stopped.
    void passButtonClick();

    void touchesEnded(const ui::Touches& touches) override;

private:
    void configUI();
    void startCountdown();
    void tick();

    long m_duration;
    long m_remaining;
    std::shared_ptr<AdPassButton> m_passButton;
    std::shared_ptr<foundation::Timer> m_timer;
};
