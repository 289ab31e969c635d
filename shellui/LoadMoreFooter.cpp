/*
 * Runs the load-more row through two states, idle and refreshing, held in m_refreshing. A drag
 * past the end and a tap both lead to beginRefreshing, which shows the spinner and calls the
 * trigger. The owner must call endRefreshing when the work is over, or later pulls are ignored.
 */
#include "shellui/LoadMoreFooter.h"

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::make(double width, std::function<void()> trigger)
{
    // make() creates the label and spinner that the other methods use without a null check, so a
    // footer has to come from here.
    auto footer = std::make_shared<LoadMoreFooter>(ui::Rect { 0, 0, width, kHeight });
    footer->m_trigger = std::move(trigger);
    footer->m_label = std::make_shared<ui::Label>();
    footer->m_label->setText(kIdleText);
    footer->m_label->setFont(ui::Font::systemFont(13));
    footer->m_label->setTextColor(ui::Color::rgb(153, 153, 153));
    footer->m_label->setTextAlignment(ui::TextAlignment::Center);
    footer->addSubview(footer->m_label);
    // Gray: the lists under the footer are light.
    footer->m_indicator = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    footer->m_indicator->setHidden(true);
    footer->addSubview(footer->m_indicator);
    footer->layoutSubviews();
    return footer;
}

LoadMoreFooter::LoadMoreFooter(const ui::Rect& frame)
    : ui::View(frame)
{
}

void LoadMoreFooter::layoutSubviews()
{
    ui::View::layoutSubviews();
    // A list may give its footer its own width.
    const double width = bounds().width();
    m_label->setFrame({ 0, 0, width, kHeight });
    // At width 320 the spinner sits at x 100, y 12.
    m_indicator->setFrame({ width / 2 - 60, (kHeight - 20) / 2, 20, 20 });
}

void LoadMoreFooter::beginRefreshing()
{
    // A footer taken off its list, or hidden, cannot be pulled.
    if (m_refreshing || !superview() || isHidden())
        return;
    // Set before the trigger runs, so a trigger that calls endRefreshing at once leaves the footer
    // idle.
    m_refreshing = true;
    m_label->setText(kLoadingText);
    m_indicator->setHidden(false);
    m_indicator->startAnimating();
    if (m_trigger)
        m_trigger();
}

void LoadMoreFooter::endRefreshing()
{
    m_refreshing = false;
    m_label->setText(kIdleText);
    m_indicator->stopAnimating();
    m_indicator->setHidden(true);
}

void LoadMoreFooter::scrollViewDidEndDragging(ui::ScrollView& list)
{
    // Content 1000 high in a list of 600 ends at offset 400; letting go at 435 gives 35 and
    // starts, 430 gives 30 and does not.
    double beyond = list.contentOffset().y + list.bounds().height() - list.contentSize().height;
    if (beyond > kPullDistance)
        beginRefreshing();
}

void LoadMoreFooter::touchesEnded(const ui::Touches& touches)
{
    (void)touches;
    beginRefreshing();
}
