/*
 * Drives a pull-down refresh by widening the list's top inset while the load runs. addTo hangs the
 * control above the content, scrollViewDidEndDragging checks how far the list was pulled and calls
 * beginRefreshing, and the owner calls endRefreshing when its load is done. m_refreshing pairs the
 * two calls, so the inset grows and shrinks by kHeight once per refresh.
 */
#include "sidemenu/FeedbackRefresh.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

#include <utility>

namespace {

std::shared_ptr<ui::Label> makeRefreshLabel(const char* text)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(ui::Color::rgb(153, 153, 153));
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

std::shared_ptr<ui::ActivityIndicator> makeRefreshIndicator()
{
    auto indicator = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    indicator->setHidden(true);
    return indicator;
}

} // namespace

std::shared_ptr<PullDownRefresh> PullDownRefresh::addTo(ui::ScrollView& list, std::function<void()> action)
{
    auto control
        = std::make_shared<PullDownRefresh>(ui::Rect { 0, -kHeight, list.bounds().width(), kHeight });
    control->m_action = std::move(action);
    // Both subviews are made before the control joins the list, since layoutSubviews uses them.
    control->m_label = makeRefreshLabel(kIdleText);
    control->m_indicator = makeRefreshIndicator();
    control->addSubview(control->m_label);
    control->addSubview(control->m_indicator);
    // The list holds the control, so the control holds the list weakly to avoid an ownership
    // cycle. The list must itself be owned by a shared_ptr.
    control->m_list = std::static_pointer_cast<ui::ScrollView>(list.shared_from_this());
    list.addSubview(control);
    return control;
}

PullDownRefresh::PullDownRefresh(const ui::Rect& frame)
    : ui::View(frame)
{
}

void PullDownRefresh::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    m_label->setFrame({ 0, 0, width, kHeight });
    m_indicator->setFrame({ width / 2 - 70, (kHeight - 20) / 2, 20, 20 });
}

void PullDownRefresh::beginRefreshing()
{
    if (m_refreshing || isHidden())
        return;
    m_refreshing = true;
    m_label->setText(kRefreshingText);
    m_indicator->setHidden(false);
    m_indicator->startAnimating();
    if (auto list = m_list.lock()) {
        auto inset = list->contentInset();
        // From an inset of 0 the top becomes 50 and the offset -50, which brings the control into
        // view.
        inset.top += kHeight;
        list->setContentInset(inset);
        // A list not on screen yet has no frames to animate: it moves at once.
        list->setContentOffset({ list->contentOffset().x, -inset.top }, list->window() != nullptr);
    }
    // The action runs last, so it may call endRefreshing at once and find the widened inset ready
    // to be undone.
    if (m_action)
        m_action();
}

void PullDownRefresh::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    m_label->setText(kIdleText);
    m_indicator->stopAnimating();
    m_indicator->setHidden(true);
    if (auto list = m_list.lock()) {
        auto inset = list->contentInset();
        inset.top -= kHeight;
        list->setContentInset(inset);
        // A list resting above its new top is brought back to it; one scrolled down to offset 120
        // stays where the user is reading.
        if (list->contentOffset().y < -inset.top)
            list->setContentOffset({ list->contentOffset().x, -inset.top }, list->window() != nullptr);
    }
}

void PullDownRefresh::scrollViewDidEndDragging(ui::ScrollView& list)
{
    // Adding the inset gives the distance past the resting top: inset 64 and offset -130 give -66,
    // which starts a refresh, while exactly -60 does not.
    if (!m_refreshing && !isHidden() && list.contentOffset().y + list.contentInset().top < -kPullDistance)
        beginRefreshing();
}
