/*
 * Moves a view's 3D transform from one Turn to another, a step on each display link frame. run()
 * shows the start, enters the turn in running() and starts the link; frame() works out the elapsed
 * fraction and sets the eased transform. Reaching the end, losing the view and cancel() all go
 * through finish(), which stops the link and queues the completion. The list has no lock, so all
 * of this belongs on one thread.
 */
#include "platform/ui/TurnAnimation.h"

#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

    // Turns on their way; each leaves when it ends.
    std::vector<std::shared_ptr<TurnAnimation>>& running()
    {
        // This list owns the turns, so a caller may ignore what run() returns; the link's callback
        // holds only a weak reference.
        static std::vector<std::shared_ptr<TurnAnimation>> turns;
        return turns;
    }

} // namespace

Transform3D Turn::matrix() const
{
    Transform3D t = Transform3D::rotation(angle, axisX, axisY, axisZ);
    t.m[2][3] = perspective;
    return t;
}

Turn TurnAnimation::between(const Turn& from, const Turn& to, double fraction)
{
    auto lerp = [fraction](double a, double b) { return a + (b - a) * fraction; };
    Turn t;
    // One axis for both ends: the one that is turned about (a zero turn has any axis).
    const Turn& axis = to.angle != 0 ? to : from;
    t.axisX = axis.axisX, t.axisY = axis.axisY, t.axisZ = axis.axisZ;
    // Angles blend as plain numbers, not by the shortest way round: from 0 to 1.2, a fraction of
    // 0.25 gives 0.3.
    t.angle = lerp(from.angle, to.angle);
    t.perspective = lerp(from.perspective, to.perspective);
    return t;
}

std::shared_ptr<TurnAnimation> TurnAnimation::run(const std::shared_ptr<View>& view, const Turn& from,
    const Turn& to, double duration, AnimationCurve curve, std::function<void(bool)> completion)
{
    std::shared_ptr<TurnAnimation> turn(new TurnAnimation());
    turn->m_view = view;
    turn->m_from = from;
    turn->m_to = to;
    turn->m_start = foundation::RunLoop::now();
    turn->m_duration = std::max(0.0, duration);
    turn->m_curve = curve;
    turn->m_completion = std::move(completion);
    // Shown at once, so the view does not keep its old transform until the first frame.
    if (view)
        view->setTransform3D(from.matrix());
    running().push_back(turn);
    // The turn owns the link and the link owns this callback, so a strong reference here would be
    // a cycle.
    std::weak_ptr<TurnAnimation> weak = turn;
    turn->m_link = std::make_unique<DisplayLink>([weak](double now) {
        if (auto self = weak.lock())
            self->frame(now);
    });
    turn->m_link->start();
    return turn;
}

TurnAnimation::~TurnAnimation()
{
    if (m_link)
        m_link->invalidate();
}

bool TurnAnimation::isRunning() const { return m_link && m_link->isRunning(); }

void TurnAnimation::frame(double now)
{
    auto view = m_view.lock();
    if (!view) {
        finish(false);
        return;
    }
    // A zero duration counts as finished on the first frame and is never divided by.
    double t = m_duration > 0 ? (now - m_start) / m_duration : 1;
    // The tolerance takes a rounded 0.9999999999 as the end, and the exact final matrix is set
    // instead of an eased one.
    if (t >= 1 - 1e-9) {
        view->setTransform3D(m_to.matrix());
        finish(true);
        return;
    }
    view->setTransform3D(between(m_from, m_to, ease(m_curve, t)).matrix());
}

// Leaves the view at the last transform set and reports false; after the end it does nothing.
void TurnAnimation::cancel() { finish(false); }

void TurnAnimation::finish(bool finished)
{
    // An empty m_link marks a turn that has already finished, so the completion is queued only
    // once.
    if (!m_link)
        return;
    // This runs inside the link's frame: the link and this object go after it.
    auto link = std::shared_ptr<DisplayLink>(std::move(m_link));
    link->invalidate();
    auto completion = std::move(m_completion);
    // Takes over the list's reference, so that erasing the entry cannot destroy this object while
    // its method is still running.
    std::shared_ptr<TurnAnimation> self;
    auto& turns = running();
    for (auto it = turns.begin(); it != turns.end(); ++it)
        if (it->get() == this) {
            self = std::move(*it);
            turns.erase(it);
            break;
        }
    // The queued block holds the link and the turn until it has run. The completion is called from
    // there, outside the loop over the list, so it can start another turn.
    foundation::Queue::main().async([link, self, completion, finished] {
        if (completion)
            completion(finished);
    });
}

} // namespace ui
