/*
 * Draws a spoked wheel and turns it with a repeating timer that is held between startAnimating()
 * and stopAnimating(). The timer takes the lead spoke from the clock instead of counting its own
 * ticks, so a late tick skips spokes rather than slowing the wheel. It leaves the spoke in m_lead,
 * where draw() picks it up.
 */
#include "platform/ui/ActivityIndicator.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

#include <cairo.h>
#include <cmath>

namespace ui {

namespace {
    constexpr int kSpokes = 12;
    constexpr double kTurnSeconds = 1.0;

    // At 7.3 seconds the phase is 0.3, and 0.3 * 12 = 3.6 gives spoke 3.
    int leadSpokeNow()
    {
        double phase = std::fmod(foundation::RunLoop::now(), kTurnSeconds) / kTurnSeconds;
        return static_cast<int>(phase * kSpokes) % kSpokes;
    }
}

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : m_style(style)
    , m_color(style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white(1))
{
    setUserInteractionEnabled(false);
    Size s = sizeThatFits({});
    setFrame({ 0, 0, s.width, s.height });
    setHidden(true);
}

ActivityIndicator::~ActivityIndicator()
{
    if (m_timer)
        m_timer->invalidate();
}

void ActivityIndicator::startAnimating()
{
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    m_lead = leadSpokeNow();
    setNeedsDisplay();
    // The weak reference keeps the timer's callback from holding the view that holds the timer.
    m_timer = foundation::Timer::scheduled(
        kTurnSeconds / kSpokes, true, [self = weakOf(*this)](foundation::Timer&) {
            auto spinner = self.lock();
            if (!spinner)
                return;
            int lead = leadSpokeNow();
            if (lead != spinner->m_lead) {
                spinner->m_lead = lead;
                spinner->setNeedsDisplay();
            }
        });
}

void ActivityIndicator::stopAnimating()
{
    if (!m_animating)
        return;
    m_animating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_hidesWhenStopped)
        setHidden(true);
}

// Passing false does not bring back a wheel that is already hidden; startAnimating() does that.
void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (hides && !m_animating)
        setHidden(true);
}

Size ActivityIndicator::sizeThatFits(Size) const
{
    double side = m_style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    return { side, side };
}

void ActivityIndicator::draw(cairo_t* cr, const Rect& rect)
{
    double radius = std::min(rect.width(), rect.height()) / 2;
    const int lead = m_lead;
    cairo_save(cr);
    cairo_translate(cr, rect.midX(), rect.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, radius * 0.2);
    for (int i = 0; i < kSpokes; ++i) {
        // How many spokes behind the lead this one is. With lead 2, spoke 11 has age 3 and alpha 1
        // - 0.7 * 3 / 12 = 0.825; adding kSpokes keeps the remainder from going negative.
        int age = (lead - i + kSpokes) % kSpokes;
        // The quarter turn taken off puts spoke 0 at the top.
        double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        m_color.setSource(cr, 1.0 - 0.7 * age / kSpokes);
        cairo_move_to(cr, std::cos(angle) * radius * 0.45, std::sin(angle) * radius * 0.45);
        cairo_line_to(cr, std::cos(angle) * radius * 0.9, std::sin(angle) * radius * 0.9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace ui
