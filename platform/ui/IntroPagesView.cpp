/*
 * Builds a paging scroll view with one ImageView per page and lays the pages out in a row, each as
 * large as the view. Swiping changes the scroll offset, and the scroll view turns that into the
 * page control's current page. Instances should come from make(): the constructor just stores the
 * pages, while layoutSubviews(), scrollToPage() and currentPage() use children that build()
 * creates.
 */
#include "platform/ui/IntroPagesView.h"

#include "platform/ui/ImageView.h"

#include <cmath>

namespace ui {

namespace {

    // Keeps the page control on the page nearest the middle of the screen.
    class PagingScroll : public ScrollView {
    public:
        using ScrollView::ScrollView;
        // Weak, so the scroll view does not keep the control alive. It is empty until build() sets
        // it, and offset changes before that are ignored.
        std::weak_ptr<PageControl> control;
        void contentOffsetDidChange() override
        {
            auto dots = control.lock();
            double w = bounds().width();
            // Rounds to the nearest page: at width 320, offset 150 is 0.47 and stays on page 0,
            // while offset 170 is 0.53 and gives page 1.
            if (dots && w > 0)
                dots->setCurrentPage(int(std::lround(contentOffset().x / w)));
        }
    };

} // namespace

std::shared_ptr<IntroPagesView> IntroPagesView::make(const Rect& frame, std::vector<IntroPage> pages)
{
    auto view = std::make_shared<IntroPagesView>(frame, std::move(pages));
    // Runs after make_shared has returned, because shared_from_this() does not work inside a
    // constructor.
    view->build();
    return view;
}

IntroPagesView::IntroPagesView(const Rect& frame, std::vector<IntroPage> pages)
    : View(frame)
    , m_pages(std::move(pages))
{
}

void IntroPagesView::build()
{
    setBackgroundColor(Color::white(1));
    auto scroll = std::make_shared<PagingScroll>(bounds());
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setBounces(false);
    m_scroll = scroll;
    addSubview(m_scroll);
    for (const auto& page : m_pages) {
        auto holder = std::make_shared<ImageView>(page.background);
        holder->setContentMode(ContentMode::ScaleAspectFill);
        holder->setClipsToBounds(true);
        // ImageView's constructors turn interaction off; a page turns it on again since it may
        // hold a custom view.
        holder->setUserInteractionEnabled(true);
        if (page.customView)
            holder->addSubview(page.customView);
        m_scroll->addSubview(holder);
    }
    m_pageControl = std::make_shared<PageControl>();
    m_pageControl->setNumberOfPages(int(m_pages.size()));
    m_pageControl->setUserInteractionEnabled(false);
    addSubview(m_pageControl);
    scroll->control = m_pageControl;
    setNeedsLayout();
}

void IntroPagesView::setPageControlY(double y)
{
    m_pageControlY = y;
    setNeedsLayout();
}

void IntroPagesView::scrollToPage(int page, bool animated)
{
    // The page number is not checked against the page count here.
    m_scroll->setContentOffset({ page * bounds().width(), 0 }, animated);
}

void IntroPagesView::layoutSubviews()
{
    double w = bounds().width(), h = bounds().height();
    m_scroll->setFrame(bounds());
    m_scroll->setContentSize({ w * double(m_pages.size()), h });
    const auto& holders = m_scroll->subviews();
    std::size_t index = 0;
    for (const auto& holder : holders) {
        // Skips scroll view children that are not page holders. The index advances for holders
        // alone, so they keep the order of m_pages.
        if (!std::dynamic_pointer_cast<ImageView>(holder) || index >= m_pages.size())
            continue;
        holder->setFrame({ w * double(index), 0, w, h });
        ++index;
    }
    Size dots = m_pageControl->sizeThatFits({ w, h });
    // m_pageControlY is measured up to the control's centre: in a view 568 high, with 40 and dots
    // 20 high, the top lies at 568 - 40 - 10 = 518.
    m_pageControl->setFrame(
        { (w - dots.width) / 2, h - m_pageControlY - dots.height / 2, dots.width, dots.height });
}

void IntroPagesView::showInView(View& view, double duration)
{
    view.addSubview(shared_from_this());
    if (duration <= 0)
        return;
    setAlpha(0);
    View::animate(duration, [this] { setAlpha(1); });
}

void IntroPagesView::hideWithFadeOutDuration(double duration)
{
    // Weak, so the completion can still run after the view is gone and then does nothing.
    auto weakSelf = View::weakOf(*this);
    View::animate(
        duration, [this] { setAlpha(0); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock())
                self->removeFromSuperview();
        });
}

} // namespace ui
