/*
 * Plays a short loop of images by advancing one frame per tick of a repeating timer. The timer's
 * presence is the playing state: starting creates it, stopping invalidates and drops it, and both
 * may be called repeatedly.
 */
#include "shellui/RefreshAnimationView.h"

#include "platform/foundation/Timer.h"
#include "shellui/WeakCall.h"

#include <string>

RefreshAnimationView::RefreshAnimationView(const ui::Rect& frame)
    : ui::ImageView(frame)
{
    // Images that cannot be found are skipped, so the loop may be shorter than kFrames, or empty.
    for (int i = 1; i <= kFrames; ++i)
        if (auto image = ui::Image::named("news_refresh_anim_" + std::to_string(i)))
            m_frames.push_back(std::move(image));
    setContentMode(ui::ContentMode::ScaleAspectFit);
    showFrame(0);
}

RefreshAnimationView::~RefreshAnimationView() { stopAnimating(); }

void RefreshAnimationView::startAnimating()
{
    // With no frames no timer is made, so isAnimating() stays false.
    if (m_timer || m_frames.empty())
        return;
    m_timer = foundation::Timer::scheduled(kFrameSeconds, true,
        weakCall(
            ui::View::weakOf(*this), [](RefreshAnimationView& self) { self.showFrame(self.m_frame + 1); }));
}

void RefreshAnimationView::stopAnimating()
{
    if (!m_timer)
        return;
    m_timer->invalidate();
    m_timer.reset();
}

void RefreshAnimationView::showFrame(int index)
{
    if (m_frames.empty())
        return;
    // Wraps to the start: with eight frames, index 8 becomes 0.
    m_frame = index % static_cast<int>(m_frames.size());
    setImage(m_frames[m_frame]);
}
