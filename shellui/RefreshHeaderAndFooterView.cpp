/*
 * Turns the scroll events its owner forwards into state changes of a header and a footer. During a
 * drag, did-scroll switches each part between its normal and its release state; the end of the
 * drag decides from the offset whether to load, tells the delegate and holds an inset open. The
 * owner then has to report the finish, which puts the loading part back to normal and clears the
 * insets. Both event handlers return early while either part or the owner's data source is
 * loading, so a second load does not start from here.
 */
#include "shellui/RefreshHeaderAndFooterView.h"

namespace {

constexpr double kInsetSeconds = 0.2;
constexpr double kResetSeconds = 0.3;

void animateInset(ui::ScrollView& scrollView, const ui::EdgeInsets& insets, double seconds)
{
    ui::View::animate(seconds, [&] { scrollView.setContentInset(insets); });
}

} // namespace

RefreshHeaderAndFooterView::RefreshHeaderAndFooterView(const ui::Rect& frame)
    : ui::View(frame)
{
}

std::shared_ptr<RefreshHeaderAndFooterView> RefreshHeaderAndFooterView::make(const ui::Rect& frame)
{
    auto view = std::make_shared<RefreshHeaderAndFooterView>(frame);
    // The children are created here and not in the constructor, so an instance made without make()
    // has a null m_header and m_footer, which the other methods dereference.
    view->build();
    return view;
}

void RefreshHeaderAndFooterView::build()
{
    const double width = bounds().width(), height = bounds().height();
    // A full view height above the top edge: with a height of 480 it spans -480 to 0, so its lower
    // edge comes into view first.
    m_header = RefreshHeaderView::make({ 0, -height, width, height });
    addSubview(m_header);
    // A starting place below the visible area (480 + 120 + 20 = 620); did-scroll later moves the
    // footer under the real content.
    m_footer = RefreshFooterView::make({ 0, height + 120 + kNewSystemFooterOffset, width, height });
    addSubview(m_footer);
}

void RefreshHeaderAndFooterView::layoutSubviews()
{
    const double width = bounds().width(), height = bounds().height();
    m_header->setFrame({ 0, -height, width, height });
    // A layout pass puts the footer back at its starting place until the next drag event with a
    // positive offset moves it again.
    m_footer->setFrame({ 0, height + 120 + kNewSystemFooterOffset, width, height });
}

std::shared_ptr<ui::View> RefreshHeaderAndFooterView::hitTest(ui::Point point)
{
    auto hit = ui::View::hitTest(point);
    // Only a hit on this view itself becomes null; a hit on one of its subviews is still returned.
    return hit.get() == this ? nullptr : hit;
}

void RefreshHeaderAndFooterView::setReachedTheEnd(bool reached)
{
    // The flag blocks a load on release, while the footer's own state keeps did-scroll from
    // switching it.
    m_reachedTheEnd = reached;
    m_footer->setState(reached ? RefreshFooterView::ReachedTheEnd : RefreshFooterView::Normal);
}

bool RefreshHeaderAndFooterView::anyLoading() const
{
    return m_header->state() == RefreshHeaderView::Loading || m_footer->state() == RefreshFooterView::Loading;
}

bool RefreshHeaderAndFooterView::ownerLoading()
{
    auto delegate = m_delegate.lock();
    // A delegate that is gone and one that gives no answer both count as not loading.
    return delegate && delegate->RefreshHeaderAndFooterDataSourceIsLoading(*this).value_or(false);
}

ui::Rect RefreshHeaderAndFooterView::footerFrameBelow(const ui::ScrollView& scrollView) const
{
    return { 0, scrollView.contentSize().height + kNewSystemFooterOffset, bounds().width(),
        bounds().height() };
}

void RefreshHeaderAndFooterView::RefreshScrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Movement after the finger has lifted changes nothing, and a running load keeps its state and
    // inset.
    if (anyLoading() || !scrollView.isDragging())
        return;
    const bool loading = ownerLoading();
    const double y = scrollView.contentOffset().y;
    const auto header = m_header->state();
    // An offset of -61 arms the header and -59 disarms it; exactly -60 leaves it as it is.
    if (header == RefreshHeaderView::ReleaseToRefresh && y > -kPullDistance && y < 0 && !loading)
        m_header->setState(RefreshHeaderView::Normal);
    else if (header == RefreshHeaderView::Normal && y < -kPullDistance && !loading)
        m_header->setState(RefreshHeaderView::ReleaseToRefresh);
    auto insets = scrollView.contentInset();
    if (insets.top != 0) {
        insets.top = 0;
        scrollView.setContentInset(insets);
    }

    const double bottom = y + scrollView.bounds().height();
    // With 1000 of content in a view 480 high the limit is 1060, so the footer arms once the
    // offset passes 580.
    const double limit = scrollView.contentSize().height + kPullDistance;
    const auto footer = m_footer->state();
    // Without y > 0, content of 200 in a view of 480 would already be past its limit of 260 at
    // rest.
    const bool canLoad = y > 0 && !loading && footer != RefreshFooterView::ReachedTheEnd;
    if (footer == RefreshFooterView::ReleaseToLoad && bottom < limit && canLoad)
        m_footer->setState(RefreshFooterView::Normal);
    else if (footer == RefreshFooterView::Normal && bottom > limit && canLoad)
        m_footer->setState(RefreshFooterView::ReleaseToLoad);
    insets = scrollView.contentInset();
    if (insets.bottom != 0) {
        insets.bottom = 0;
        scrollView.setContentInset(insets);
    }

    const ui::Rect below = footerFrameBelow(scrollView);
    // The footer moves only when the content height has changed its place, not on each event.
    if (m_footer->frame().y() != below.y() && y > 0) {
        m_footer->setFrame(below);
        m_footer->setHidden(false);
    }
}

void RefreshHeaderAndFooterView::RefreshScrollViewDidEndDragging(ui::ScrollView& scrollView)
{
    if (anyLoading() || ownerLoading())
        return;
    const double y = scrollView.contentOffset().y;
    const double bottom = y + scrollView.bounds().height();
    auto delegate = m_delegate.lock();
    // The offset decides here, not the header's state, and exactly -60 is enough.
    if (y <= -kPullDistance) {
        m_header->setState(RefreshHeaderView::Loading);
        // Set before the delegate is called, because isRefreshFooterLoading() is how the delegate
        // tells which part asked.
        m_footerLoading = false;
        if (delegate)
            delegate->RefreshHeaderAndFooterDidTriggerRefresh(*this);
        auto insets = scrollView.contentInset();
        insets.top = kHeaderLoadingInset;
        animateInset(scrollView, insets, kInsetSeconds);
    } else if (bottom > scrollView.contentSize().height + kPullDistance && y > 0 && !m_reachedTheEnd) {
        m_footerLoading = true;
        m_footer->setState(RefreshFooterView::Loading);
        if (delegate)
            delegate->RefreshHeaderAndFooterDidTriggerRefresh(*this);
        auto insets = scrollView.contentInset();
        insets.bottom = kFooterLoadingInset;
        animateInset(scrollView, insets, kInsetSeconds);
    }
}

void RefreshHeaderAndFooterView::RefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView)
{
    if (m_header->state() == RefreshHeaderView::Loading) {
        m_header->setState(RefreshHeaderView::Normal);
        auto delegate = m_delegate.lock();
        auto last = delegate ? delegate->RefreshHeaderAndFooterDataSourceLastUpdated(*this) : std::nullopt;
        m_header->updateRefreshDate(last.value_or(foundation::Date::now()));
    } else if (m_footer->state() == RefreshFooterView::Loading) {
        m_footer->setState(RefreshFooterView::Normal);
        // Uses the content size as it is now, so new rows have to be counted in it before this
        // call for the footer to land below them.
        m_footer->setFrame(footerFrameBelow(scrollView));
    }
    m_footerLoading = false;
    // Replaces the insets on all sides, also when neither part was loading.
    animateInset(scrollView, {}, kResetSeconds);
}
