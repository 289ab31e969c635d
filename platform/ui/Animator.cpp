/*
 * Records view property changes made between begin() and commit() and plays them on the run loop's
 * clock. record() files the old value under the innermost open block, presentation() blends it
 * toward the view's current model value on demand, and a one-shot timer calls tick() at the
 * earliest end. tick() drops what is due, tells the groups and sets the next timer. A block and
 * its animations share one group, whose completion is sent when its count is zero and the block is
 * committed.
 */
#include "platform/ui/Animator.h"

#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>

namespace ui {

// Maps the fraction of time to the fraction of the way. EaseInOut joins two parabolas at the half:
// 0.25 gives 2 * 0.0625 = 0.125, and 0.75 gives 1 - 2 * 0.0625 = 0.875.
double ease(AnimationCurve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return t * t;
    case AnimationCurve::EaseOut:
        return 1 - (1 - t) * (1 - t);
    case AnimationCurve::EaseInOut:
        return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

namespace {

    // Timers may land a hair before an end computed by another sum of the same
    // seconds; anything this close counts as due.
    constexpr double kTolerance = 1e-6;

    double lerp(double a, double b, double t) { return a + (b - a) * t; }

    // Both values must hold the same alternative, or std::get throws, so the type given to
    // record() for a property has to match what modelValue() returns for it.
    Animator::Value interpolate(const Animator::Value& from, const Animator::Value& to, double t)
    {
        if (auto* p = std::get_if<Point>(&from)) {
            auto q = std::get<Point>(to);
            return Point { lerp(p->x, q.x, t), lerp(p->y, q.y, t) };
        }
        if (auto* r = std::get_if<Rect>(&from)) {
            auto s = std::get<Rect>(to);
            return Rect { lerp(r->x(), s.x(), t), lerp(r->y(), s.y(), t), lerp(r->width(), s.width(), t),
                lerp(r->height(), s.height(), t) };
        }
        if (auto* d = std::get_if<double>(&from))
            return lerp(*d, std::get<double>(to), t);
        if (auto* m = std::get_if<AffineTransform>(&from)) {
            auto n = std::get<AffineTransform>(to);
            return AffineTransform { lerp(m->a, n.a, t), lerp(m->b, n.b, t), lerp(m->c, n.c, t),
                lerp(m->d, n.d, t), lerp(m->tx, n.tx, t), lerp(m->ty, n.ty, t) };
        }
        auto c = std::get<std::optional<Color>>(from).value_or(Color::clear());
        auto toColor = std::get<std::optional<Color>>(to);
        auto d = toColor.value_or(Color::clear());
        // A view without a colour that gains one starts from the new colour at alpha 0, so the
        // fade does not pass through the red, green and blue of clear().
        if (!std::get<std::optional<Color>>(from) && toColor)
            c = d.withAlpha(0);
        return std::optional<Color>(mix(c, d, t));
    }

    Animator::Value modelValue(const View& view, AnimatableProperty property)
    {
        switch (property) {
        case AnimatableProperty::Center:
            return view.center();
        case AnimatableProperty::Bounds:
            return view.bounds();
        case AnimatableProperty::Alpha:
            return view.alpha();
        case AnimatableProperty::Transform:
            return view.transform();
        case AnimatableProperty::BackgroundColor:
            return view.backgroundColor();
        }
        return 0.0;
    }

} // namespace

Animator& Animator::shared()
{
    // Never destroyed: views still alive at exit (a window held by another static) remove their
    // animations from their destructors, after function-local statics made later are gone.
    static Animator* instance = new Animator;
    return *instance;
}

// Blocks nest, and each begin() needs its own commit(). The start time is taken here, so
// properties changed later in the block still start together.
void Animator::begin(
    double duration, double delay, AnimationCurve curve, std::function<void(bool)> completion)
{
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    m_transactions.push_back(
        { std::max(0.0, duration), std::max(0.0, delay), curve, group, foundation::RunLoop::now() });
}

void Animator::commit()
{
    if (m_transactions.empty())
        return;
    // Copied, because pop_back() destroys the entry; an enclosing block then becomes the current
    // one again.
    Transaction t = m_transactions.back();
    m_transactions.pop_back();
    t.group->committed = true;
    if (t.group->pending == 0) {
        // Nothing moved: the completion still runs, after the block's delay and duration.
        double wait = t.delay + t.duration;
        auto group = t.group;
        if (!group->completion)
            return;
        // With delay 0.2 and duration 0.3 the job is due in about 0.5 seconds. With neither it is
        // queued at once, but still not run inside commit().
        if (wait <= 0)
            foundation::Queue::main().async([group] { group->completion(true); });
        else
            foundation::dispatchAfter(std::max(0.0, wait - kTolerance), foundation::Queue::main(),
                [group] { group->completion(true); });
        return;
    }
    schedule();
    Application::shared().setNeedsDisplay();
}

bool Animator::isCapturing() const { return !m_transactions.empty() && m_suspended == 0; }

void Animator::record(View& view, AnimatableProperty property, Value from)
{
    if (!isCapturing())
        return;
    const Transaction& t = m_transactions.back();
    if (t.duration <= 0 && t.delay <= 0)
        return;
    for (auto it = m_animations.begin(); it != m_animations.end(); ++it) {
        if (it->view != &view || it->property != property)
            continue;
        if (it->group == t.group)
            return; // the first value set in a block is where it starts
        // Keeps the group alive past erase(), which destroys the animation holding it. Ending this
        // member with false marks the whole older group unfinished, even if its other animations
        // run to their end.
        auto group = it->group;
        m_animations.erase(it);
        finishGroupMember(group, false);
        break;
    }
    view.m_hasAnimations = true;
    view.setNeedsDisplay();
    m_animations.push_back(
        { &view, property, std::move(from), t.start + t.delay, t.duration, t.curve, t.group });
    ++t.group->pending;
}

std::optional<Animator::Value> Animator::presentation(const View& view, AnimatableProperty property) const
{
    for (const auto& a : m_animations) {
        if (a.view != &view || a.property != property)
            continue;
        double now = foundation::RunLoop::now();
        // Start 10, duration 0.5 and time 10.125 give t = 0.25, which EaseInOut turns into 0.125,
        // so 100 to 200 shows 112.5. During the delay t is held at 0, also for a zero duration,
        // which would otherwise show the end value early.
        double t = a.duration > 0 ? (now - a.start) / a.duration : 1;
        if (now < a.start)
            t = 0;
        return interpolate(a.from, modelValue(view, property), ease(a.curve, t));
    }
    return std::nullopt;
}

// Animations hold bare view pointers, so this must run before a view dies. A group is noted once
// per removed animation to match its pending count: centre and alpha from one block lower it by
// two. The timer is left as it is; a tick with nothing due just sets the next one.
void Animator::removeAnimations(const View& view)
{
    std::vector<std::shared_ptr<Group>> groups;
    std::erase_if(m_animations, [&](const Animation& a) {
        if (a.view != &view)
            return false;
        groups.push_back(a.group);
        return true;
    });
    for (auto& group : groups)
        finishGroupMember(group, true);
}

// One false settles the group's result. If the count reaches zero while the block is still open,
// nothing is sent, as more changes may follow; commit() deals with a group left empty.
void Animator::finishGroupMember(const std::shared_ptr<Group>& group, bool finished)
{
    group->finished = group->finished && finished;
    if (--group->pending == 0 && group->committed && group->completion) {
        // Never from inside the setter that took over or the destructor that
        // ended the animation: the completion may touch either view.
        auto completion = std::move(group->completion);
        group->completion = nullptr;
        foundation::Queue::main().async(
            [completion = std::move(completion), done = group->finished] { completion(done); });
    }
}

void Animator::tick()
{
    double now = foundation::RunLoop::now();
    std::vector<Animation> done;
    std::erase_if(m_animations, [&](const Animation& a) {
        if (a.end() > now + kTolerance)
            return false;
        done.push_back(a);
        return true;
    });
    for (auto& a : done) {
        // Judged against the animations that remain: a view whose alpha has ended while its centre
        // still moves must keep its flag.
        bool stillAnimating = false;
        for (auto& b : m_animations)
            stillAnimating = stillAnimating || b.view == a.view;
        if (!stillAnimating)
            const_cast<View*>(a.view)->m_hasAnimations = false;
        const_cast<View*>(a.view)->setNeedsDisplay(); // a kept bitmap now shows the end value
    }
    for (auto& a : done)
        finishGroupMember(a.group, true);
    if (!done.empty())
        Application::shared().setNeedsDisplay();
    schedule();
}

void Animator::schedule()
{
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    if (m_animations.empty())
        return;
    double next = m_animations.front().end();
    for (auto& a : m_animations)
        next = std::min(next, a.end());
    // Aims a hair early, which tick() accepts as due by the same tolerance. An end already past
    // gives a wait of 0.
    double wait = std::max(0.0, next - foundation::RunLoop::now() - kTolerance);
    m_timer = foundation::Timer::scheduled(wait, false, [this](foundation::Timer&) { tick(); });
}

} // namespace ui
