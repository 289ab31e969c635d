// RefreshAnimationView is the little animation of the pull-to-refresh views:
// the frames "news_refresh_anim_1" to "_8" shown in turn on the run loop's
// clock while it plays, the first one while it is stopped. Main thread.
#pragma once

#include "platform/ui/ImageView.h"

#include <memory>
#include <vector>

namespace foundation {
class Timer;
}

class RefreshAnimationView : public ui::ImageView {
public:
    static constexpr int kFrames = 8;
    static constexpr double kFrameSeconds = 0.08;

    explicit RefreshAnimationView(const ui::Rect& frame);
    ~RefreshAnimationView() override;

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_timer != nullptr; }
    int frameIndex() const { return m_frame; }

private:
    void showFrame(int index);

    std::vector<std::shared_ptr<ui::Image>> m_frames;
    std::shared_ptr<foundation::Timer> m_timer;
    int m_frame = 0;
};
