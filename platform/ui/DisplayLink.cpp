#include "platform/ui/DisplayLink.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"

namespace ui {

DisplayLink::DisplayLink(std::function<void(double)> frame)
    : m_frame(std::move(frame))
{
}

DisplayLink::~DisplayLink() { invalidate(); }

void DisplayLink::start()
{
    if (m_timer)
        return;
    // The timer holds only a raw pointer: invalidate() in the destructor stops it first.
    m_timer = foundation::Timer::scheduled(kFrameInterval, true, [this](foundation::Timer&) {
        Application::shared().setNeedsDisplay();
        if (m_frame)
            m_frame(foundation::RunLoop::now());
    });
}

void DisplayLink::invalidate()
{
    if (auto timer = std::move(m_timer))
        timer->invalidate();
}

} // namespace ui
