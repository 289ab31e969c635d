/*
 * Shows a scroll view's position with two bar subviews whose frames are computed from its bounds,
 * content size and insets. Until install has made the bars, placing, showing and raising them do
 * nothing. Showing and hiding share a heap-held counter: each call raises it, and a delayed fade
 * compares it with the value it captured, so a later call silently cancels an earlier fade.
 */
#include "platform/ui/ScrollIndicators.h"

#include "platform/foundation/Queue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

namespace {

    constexpr double kIndicatorWidth = 2.5;
    constexpr double kIndicatorInset = 3;
    constexpr double kIndicatorHideDelay = 0.5;

    class IndicatorView : public View {
    public:
        IndicatorView()
        {
            // The bars lie above the content, so they must let touches through to it.
            setUserInteractionEnabled(false);
            setBackgroundColor(Color::black().withAlpha(0.35));
            setCornerRadius(kIndicatorWidth / 2);
            setAlpha(0);
        }
    };

} // namespace

ScrollIndicators::ScrollIndicators()
    : m_generation(std::make_shared<int>(0))
{
}

ScrollIndicators::~ScrollIndicators() = default;

void ScrollIndicators::install(View& scrollView)
{
    if (m_vertical)
        return;
    // Both members are set before either bar is added, so contains already recognises them when
    // the scroll view asks about a new subview.
    m_vertical = std::make_shared<IndicatorView>();
    m_horizontal = std::make_shared<IndicatorView>();
    scrollView.addSubview(m_horizontal);
    scrollView.addSubview(m_vertical);
}

bool ScrollIndicators::contains(const View* view) const
{
    return view && (view == m_vertical.get() || view == m_horizontal.get());
}

void ScrollIndicators::bringToFront(View& scrollView)
{
    if (!m_vertical)
        return;
    scrollView.bringSubviewToFront(m_horizontal.get());
    scrollView.bringSubviewToFront(m_vertical.get());
}

void ScrollIndicators::place(const Layout& layout)
{
    if (!m_vertical)
        return;
    const Rect b = layout.bounds;
    const EdgeInsets inset = layout.contentInset;
    auto place = [&](View& indicator, bool vertical) {
        double content = vertical ? layout.contentSize.height + inset.top + inset.bottom
                                  : layout.contentSize.width + inset.left + inset.right;
        double visible = vertical ? b.height() : b.width();
        // Content must exceed the view by more than half a point, so a rounding difference brings
        // up no bar.
        bool shows = (vertical ? layout.showsVertical : layout.showsHorizontal) && content > visible + 0.5;
        indicator.setHidden(!shows);
        if (!shows)
            return;
        // For a vertical bar with 480 visible of 1920, the track is 474 and the bar 474 * 480 /
        // 1920 = 118.5 long. The horizontal track is one bar width shorter to leave the corner to
        // the vertical bar.
        double track = visible - 2 * kIndicatorInset - (vertical ? 0 : kIndicatorWidth);
        double length = std::max(36.0, track * visible / content);
        double offset = vertical ? b.y() + inset.top : b.x() + inset.left;
        double range = content - visible;
        double fraction = range > 0 ? offset / range : 0;
        // Past an edge, fraction * range is the distance overshot in points. At 30 points above
        // the top the 118.5 bar shrinks to 88.5 and stays pinned there, never shorter than 8.
        if (fraction < 0) {
            length = std::max(8.0, length + fraction * range);
            fraction = 0;
        } else if (fraction > 1) {
            length = std::max(8.0, length - (fraction - 1) * range);
            fraction = 1;
        }
        double pos = kIndicatorInset + (track - length) * fraction;
        // Bars scroll with the content they are subviews of, so the bounds' origin is added to
        // hold them still on screen.
        Rect f = vertical
            ? Rect { b.maxX() - kIndicatorInset - kIndicatorWidth, b.y() + pos, kIndicatorWidth, length }
            : Rect { b.x() + pos, b.maxY() - kIndicatorInset - kIndicatorWidth, length, kIndicatorWidth };
        View::performWithoutAnimation([&] { indicator.setFrame(f); });
    };
    place(*m_vertical, true);
    place(*m_horizontal, false);
}

void ScrollIndicators::show()
{
    ++*m_generation;
    if (!m_vertical)
        return;
    View::performWithoutAnimation([&] {
        m_vertical->setAlpha(1);
        m_horizontal->setAlpha(1);
    });
}

void ScrollIndicators::hideLater()
{
    // The fade holds weak references only, so a pending one neither keeps the bars alive nor
    // reaches into a destroyed owner. Of two calls in a row, only the second one's number still
    // matches.
    int generation = ++*m_generation;
    std::weak_ptr<int> weakGeneration = m_generation;
    std::weak_ptr<View> weakVertical = m_vertical;
    std::weak_ptr<View> weakHorizontal = m_horizontal;
    foundation::dispatchAfter(kIndicatorHideDelay, foundation::Queue::main(),
        [weakGeneration, weakVertical, weakHorizontal, generation] {
            auto current = weakGeneration.lock();
            auto vertical = weakVertical.lock();
            auto horizontal = weakHorizontal.lock();
            if (!current || *current != generation || !vertical || !horizontal)
                return;
            View::animate(0.25, [&] {
                vertical->setAlpha(0);
                horizontal->setAlpha(0);
            });
        });
}

} // namespace ui
