/*
 * Switches between a resting look, with an arrow, and a loading look, with an animation in the
 * same place. A derived class must create the status label and call buildArrow before it uses
 * either look; changeState tells it whether a redraw is needed.
 */
#include "shellui/RefreshArrowView.h"

#include "platform/ui/Image.h"
#include "platform/ui/TurnAnimation.h"

#include <cmath>
#include <utility>

RefreshArrowView::RefreshArrowView(const ui::Rect& frame)
    : ui::View(frame)
{
}

RefreshArrowView::~RefreshArrowView()
{
    if (m_turn)
        m_turn->cancel();
}

void RefreshArrowView::buildArrow(ui::View& into, const ui::Rect& frame, std::shared_ptr<ui::Image> image)
{
    m_arrow = std::make_shared<ui::ImageView>(frame);
    m_arrow->setImage(std::move(image));
    m_arrow->setContentMode(ui::ContentMode::ScaleAspectFit);
    into.addSubview(m_arrow);

    m_activityView = std::make_shared<RefreshAnimationView>(frame);
    m_activityView->setHidden(true);
    into.addSubview(m_activityView);
}

bool RefreshArrowView::changeState(std::int32_t state)
{
    // m_state starts at -1, so a first call with 0 or above counts as a change.
    if (state == m_state)
        return false;
    m_state = state;
    return true;
}

void RefreshArrowView::showResting(const char* text, double angle)
{
    m_statusLabel->setText(text);
    m_activityView->stopAnimating();
    m_activityView->setHidden(true);
    m_arrow->setHidden(false);
    turnArrow(angle, false);
}

void RefreshArrowView::showLoading(const char* text)
{
    m_statusLabel->setText(text);
    m_activityView->setHidden(false);
    m_activityView->startAnimating();
    m_arrow->setHidden(true);
}

void RefreshArrowView::turnArrow(double to, bool animated)
{
    // Read before the running turn is cancelled, so a new turn starts from the angle on screen.
    const double from = arrowAngle();
    if (m_turn)
        m_turn->cancel();
    m_turn.reset();
    if (!animated) {
        m_arrow->setTransform3D(ui::Turn { to, 0, 0, 1 }.matrix());
        return;
    }
    m_turn = ui::TurnAnimation::run(m_arrow, ui::Turn { from, 0, 0, 1 }, ui::Turn { to, 0, 0, 1 },
        kTurnSeconds, ui::AnimationCurve::Linear);
}

double RefreshArrowView::arrowAngle() const
{
    const auto& m = m_arrow->transform3D().m;
    // Sine values near zero are snapped to 0 because rounding can leave either sign: at a half
    // turn, a tiny negative one would give -pi instead of pi.
    return std::atan2(std::abs(m[0][1]) < 1e-9 ? 0.0 : m[0][1], m[0][0]);
}
