/*
 * Slides a modal view into its container and out again, over a cover view, while the view behind
 * it moves in from or out to the right of the screen. Presenting computes the resting frame from
 * the configured size, inset and position, and starts the view just outside the edge that the
 * direction names. Dismissing starts from wherever the view then stands and removes it and the
 * cover when the animation ends. Both report completion through the context's block, and the cover
 * made by the first presentation is kept for later ones.
 */
#include "reader/controls/Animator.h"

#include "platform/ui/Screen.h"

// A size of 0 means the container's, and a position of -1 means centred, each axis on its own. The
// inset is taken off before centring: in a 400 x 800 container, size 0 x 300 with inset 20 x 0
// gives 380 x 300 at (10, 250).
ui::Rect Animator::targetFrame(ui::Size container) const
{
    double w = m_targetSize.width == 0 ? container.width : m_targetSize.width;
    double h = m_targetSize.height == 0 ? container.height : m_targetSize.height;
    w -= m_targetSizeInset.width;
    h -= m_targetSizeInset.height;
    double x = m_targetPosition.x == -1 ? (container.width - w) * 0.5 : m_targetPosition.x;
    double y = m_targetPosition.y == -1 ? (container.height - h) * 0.5 : m_targetPosition.y;
    return { x, y, w, h };
}

void Animator::animateTransition(const TransitionContext& context)
{
    if (m_type == Dismissal)
        dismiss(context);
    else
        present(context);
}

void Animator::present(const TransitionContext& context)
{
    ui::View& container = *context.containerView;
    m_modalViewController = context.toViewController;
    auto presented = context.toViewController->view();
    // A controller whose view is not loaded is left out, and the modal view slides alone.
    auto presenting = context.fromViewController && context.fromViewController->isViewLoaded()
        ? context.fromViewController->view()
        : nullptr;

    if (!m_coverView) {
        m_coverView = std::make_shared<ui::View>(container.bounds());
        m_coverView->setBackgroundColor(ui::Color::white(0, kCoverAlpha));
    }
    // The cover is reused, so its frame is set each time in case the container's size has changed.
    m_coverView->setFrame(container.bounds());
    m_coverView->setAlpha(0);
    m_coverView->setUserInteractionEnabled(false);
    container.addSubview(m_coverView);

    ui::Size size = container.frame().size;
    ui::Rect target = targetFrame(size);
    ui::Point start;
    // The direction is that of the movement: Right starts beyond the left edge, Up below the
    // bottom. Down falls to the default, above the top.
    switch (m_direction) {
    case Right:
        start = { -target.width(), target.y() };
        break;
    case Left:
        start = { size.width, target.y() };
        break;
    case Up:
        start = { target.x(), size.height };
        break;
    default:
        start = { target.x(), -target.height() };
        break;
    }
    presented->setFrame({ start, target.size });
    container.addSubview(presented); // above the cover

    ui::Rect screen = ui::Screen::main().bounds();
    // Remembered before the slide moves this view one screen width to the right, so the completion
    // can put it back.
    ui::Rect kept = presenting ? presenting->frame() : ui::Rect();
    auto complete = context.completeTransition;
    ui::View::animate(
        transitionDuration(context),
        [presented, presenting, target, screen] {
            presented->setFrame(target);
            if (presenting)
                presenting->setFrame({ screen.width(), 0, screen.width(), screen.height() });
        },
        [presenting, kept, complete](bool) {
            if (presenting)
                presenting->setFrame(kept);
            if (complete)
                complete(true);
        });
}

void Animator::dismiss(const TransitionContext& context)
{
    ui::View& container = *context.containerView;
    auto leaving = context.fromViewController->view();
    auto returning = context.toViewController && context.toViewController->isViewLoaded()
        ? context.toViewController->view()
        : nullptr;
    ui::Rect from = leaving->frame();
    ui::Size size = container.frame().size;
    ui::Point end;
    // The view leaves the way it moves, so Right ends beyond the right edge; here Up is the
    // default.
    switch (m_direction) {
    case Down:
        end = { from.x(), size.height };
        break;
    case Right:
        end = { size.width, from.y() };
        break;
    case Left:
        end = { -from.width(), from.y() };
        break;
    default:
        end = { from.x(), -from.height() };
        break;
    }
    // Must be read before the view is moved off screen below, or it would slide back to the wrong
    // place.
    ui::Rect back = returning ? returning->frame() : ui::Rect();
    ui::Rect screen = ui::Screen::main().bounds();
    if (returning)
        returning->setFrame({ screen.width(), 0, screen.width(), screen.height() });

    // Copied so that the blocks need neither the animator nor the context once this call has
    // returned.
    auto cover = m_coverView;
    auto complete = context.completeTransition;
    ui::View::animate(
        transitionDuration(context),
        [leaving, returning, end, from, back] {
            leaving->setFrame({ end, from.size });
            if (returning)
                returning->setFrame(back);
        },
        [leaving, cover, complete](bool) {
            leaving->removeFromSuperview();
            if (cover)
                cover->removeFromSuperview();
            if (complete)
                complete(true);
        });
}
