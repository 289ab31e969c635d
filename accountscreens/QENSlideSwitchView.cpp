/*
 * Builds a strip of tab buttons over a paging scroll view and keeps the selected button, the page
 * in view and the indicator line in step. The data source gives the pages in createUI; after that
 * the selection is held in m_userSelectedTag, the tag of the selected button. A tap goes through
 * selectNameButton, which moves the page, while a drag goes through scrollViewDidScroll to
 * changeView, which moves the selection. Both report through tellSelected, which reads the tag, so
 * the tag is stored first. Fonts, colours and the width mode are read as the buttons are made, so
 * set them before createUI.
 */
#include "accountscreens/QENSlideSwitchView.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"
#include "shellui/WeakCall.h"

#include <cmath>

QENSlideSwitchView::QENSlideSwitchView(const ui::Rect& frame)
    : ui::View(frame)
{
}

std::shared_ptr<QENSlideSwitchView> QENSlideSwitchView::make(const ui::Rect& frame)
{
    // commonInit calls shared_from_this, which works only once a shared_ptr owns the view, so it
    // cannot run in the constructor. A view made without it has null scroll views.
    auto view = std::make_shared<QENSlideSwitchView>(frame);
    view->commonInit();
    return view;
}

void QENSlideSwitchView::commonInit()
{
    const double screenWidth = ui::Screen::main().bounds().width();
    m_topScrollView = std::make_shared<ui::ScrollView>(ui::Rect { 0, 0, screenWidth, kStripHeight });
    m_topScrollView->setBackgroundColor(ui::Color::white(1));
    m_topScrollView->setPagingEnabled(false);
    m_topScrollView->setShowsHorizontalScrollIndicator(false);
    m_topScrollView->setShowsVerticalScrollIndicator(false);
    addSubview(m_topScrollView);
    m_userSelectedTag = kFirstTag;
    m_rootScrollView = std::make_shared<ui::ScrollView>(
        ui::Rect { 0, kStripHeight, screenWidth, std::max(0.0, bounds().height() - kStripHeight) });
    m_rootScrollView->setDelegate(std::static_pointer_cast<QENSlideSwitchView>(shared_from_this()));
    m_rootScrollView->setPagingEnabled(true);
    m_rootScrollView->setUserInteractionEnabled(true);
    // Without bounce a drag cannot pull the offset below 0, which matters because changeView turns
    // the offset into an unsigned tab index.
    m_rootScrollView->setBounces(false);
    m_rootScrollView->setShowsHorizontalScrollIndicator(false);
    m_rootScrollView->setShowsVerticalScrollIndicator(false);
    addSubview(m_rootScrollView);
    m_userContentOffsetX = 0;
    m_isBuildUI = false;
}

// Call it once, after the data source is set: pages and buttons are appended to what is there. A
// null controller is skipped and the gap closes, so a tab number is an index into m_viewArray, not
// the source's own number: if the source gives null for 1 out of 0, 1 and 2, its page 2 becomes
// tab 1.
void QENSlideSwitchView::createUI()
{
    auto source = m_dataSource.lock();
    const std::size_t count = source ? source->numberOfTabs(*this) : 0;
    for (std::size_t i = 0; i < count; ++i) {
        auto controller = source->slideSwitchViewViewForTab(*this, i);
        if (!controller)
            continue;
        m_viewArray.push_back(controller);
        // Asking for the view loads it, so this comes before createTopButtons: a controller that
        // sets its title in viewDidLoad has one by the time its button reads it.
        m_rootScrollView->addSubview(controller->view());
    }
    createTopButtons();
    // This first report comes before isBuilt() turns true and before the pages have frames, and it
    // names tab 0 even when no tab was built.
    tellSelected();
    m_isBuildUI = true;
    setNeedsLayout();
}

void QENSlideSwitchView::createTopButtons()
{
    m_shadowImageView = std::make_shared<ui::ImageView>(shadowImage);
    m_topScrollView->addSubview(m_shadowImageView);
    // The buttons are sized from the width the view has now; layoutSubviews moves the pages and
    // the indicator but leaves the buttons' frames alone.
    const double width = frame().width();
    const std::size_t count = m_viewArray.size();
    // The view owns the strip and the strip owns the buttons, so a strong reference in their
    // targets would form a cycle.
    std::weak_ptr<QENSlideSwitchView> weak = weakOf(*this);
    double x = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string title = m_viewArray[i]->title();
        auto button = ui::Button::make();
        // Equal tabs share the width: 320 over 2 tabs gives 160 each, at x 0 and 160. Otherwise a
        // tab is its title's width plus 24, so titles 30 and 50 wide give tabs of 54 and 74, the
        // second at x 54, and a content width of 128.
        double buttonWidth = width / count;
        if (!isAverageTabItem) {
            ui::TextStyle style;
            style.font = tabItemNormalFont;
            style.numberOfLines = 0;
            const double text = title.empty()
                ? 0
                : ui::TextDrawing::boundingSize(title, style, { width, kStripHeight }).width;
            buttonWidth = text + 24;
        }
        button->setFrame({ isAverageTabItem ? i * width / count : x, 0, buttonWidth, kStripHeight });
        x += buttonWidth;
        button->setTag(kFirstTag + static_cast<int>(i));
        button->setTitle(title, ui::ControlStateNormal);
        button->titleLabel()->setFont(tabItemNormalFont);
        button->setTitleColor(tabItemNormalColor, ui::ControlStateNormal);
        button->setTitleColor(tabItemSelectedColor, ui::ControlStateSelected);
        button->setBackgroundImage(tabItemNormalBackgroundImage, ui::ControlStateNormal);
        button->addTarget(
            weak,
            [](QENSlideSwitchView& self, ui::Control& sender) {
                self.selectNameButton(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        if (button->tag() == m_userSelectedTag) {
            m_shadowImageView->setFrame(indicatorFrameUnder(button->frame()));
            button->setSelected(true);
            button->titleLabel()->setFont(tabItemSelectedFont);
        }
        m_buttons.push_back(button);
        m_topScrollView->addSubview(button);
    }
    // The buttons' backgrounds would cover the line under the selected one.
    m_topScrollView->bringSubviewToFront(m_shadowImageView.get());
    m_topScrollView->setContentSize({ isAverageTabItem ? width : x, kStripHeight });
}

std::shared_ptr<ui::Button> QENSlideSwitchView::tabButton(std::size_t tab) const
{
    return tab < m_buttons.size() ? m_buttons[tab] : nullptr;
}

// The line lies on the strip's bottom edge. A button at x 160, 160 wide, with an image 2 high
// gives x 175, y 36, width 130 and height 2; a button 30 wide or less gives width 0 instead of a
// negative one.
ui::Rect QENSlideSwitchView::indicatorFrameUnder(const ui::Rect& button) const
{
    const double height = shadowImage ? shadowImage->size().height : 0;
    return { button.x() + kIndicatorInset, kStripHeight - height,
        std::max(0.0, button.width() - 2 * kIndicatorInset), height };
}

void QENSlideSwitchView::layoutSubviews()
{
    const double width = bounds().width();
    m_topScrollView->setFrame({ 0, 0, width, kStripHeight });
    m_rootScrollView->setFrame({ 0, kStripHeight, width, std::max(0.0, bounds().height() - kStripHeight) });
    // Before createUI only the two scroll views exist; the indicator and the buttons used below
    // are still missing.
    if (!m_isBuildUI)
        return;
    const ui::Size page = m_rootScrollView->bounds().size;
    m_rootScrollView->setContentSize({ width * m_viewArray.size(), 0 });
    for (std::size_t i = 0; i < m_viewArray.size(); ++i)
        m_viewArray[i]->view()->setFrame({ i * page.width, 0, page.width, page.height });
    // Page starts move with the width, so the selected page is put back in place: tab 1 goes from
    // offset 320 to 480 when the width grows from 320 to 480.
    m_rootScrollView->setContentOffset({ (m_userSelectedTag - kFirstTag) * width, 0 });
    if (auto selected = tabButton(selectedTab())) {
        adjustScrollViewContentX(*selected);
        m_shadowImageView->setFrame(indicatorFrameUnder(selected->frame()));
    }
}

void QENSlideSwitchView::selectNameButton(ui::Button& button)
{
    adjustScrollViewContentX(button);
    // A tap on the selected tab only brings its button into view; the delegate is not told again.
    if (button.isSelected())
        return;
    // The old button is found through m_userSelectedTag, so this has to come before the tag
    // changes.
    if (auto previous = tabButton(selectedTab())) {
        previous->setSelected(false);
        previous->titleLabel()->setFont(tabItemNormalFont);
    }
    m_userSelectedTag = button.tag();
    button.setSelected(true);
    button.titleLabel()->setFont(tabItemSelectedFont);
    const ui::Rect target = indicatorFrameUnder(button.frame());
    std::weak_ptr<ui::ImageView> indicator = m_shadowImageView;
    ui::View::animate(
        kTabAnimation, weakCall(indicator, [target](ui::ImageView& view) { view.setFrame(target); }));
    // With a whole-number width this offset is an exact page start, which changeView ignores, so
    // the indicator's animation is not overwritten.
    m_rootScrollView->setContentOffset({ (button.tag() - kFirstTag) * bounds().width(), 0 });
    tellSelected();
}

// Centres the button when there is at least half a width of content on both sides: with width 320,
// content 600 and a 60-wide button at x 250, the offset becomes 120 and the button's middle lands
// at 160. Near an end it scrolls just far enough to show the whole button: at x 540 the offset
// becomes 280. Equal tabs add up to the width itself, so they are never centred.
void QENSlideSwitchView::adjustScrollViewContentX(const ui::Button& button)
{
    const double width = bounds().width();
    const ui::Rect frame = button.frame();
    const double centre = frame.x() + frame.width() / 2;
    const double contentWidth = m_topScrollView->contentSize().width;
    const double offset = m_topScrollView->contentOffset().x;
    if (centre > width / 2 && contentWidth - centre > width / 2) {
        m_topScrollView->setContentOffset({ frame.x() - (width / 2 - frame.width() / 2), 0 });
        return;
    }
    if (frame.x() - offset > width - frame.width())
        m_topScrollView->setContentOffset(
            { frame.x() - (m_topScrollView->bounds().width() - frame.width()), 0 }, true);
    if (frame.x() - offset < 0)
        m_topScrollView->setContentOffset({ frame.x(), 0 }, true);
}

void QENSlideSwitchView::scrollViewWillBeginDragging(ui::ScrollView& scrollView)
{
    if (&scrollView == m_rootScrollView.get())
        m_userContentOffsetX = scrollView.contentOffset().x;
}

void QENSlideSwitchView::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (&scrollView != m_rootScrollView.get())
        return;
    const double x = scrollView.contentOffset().x;
    // True when the offset has grown since the drag began, that is, when the move is towards a
    // higher tab.
    m_isLeftScroll = m_userContentOffsetX < x;
    changeView(x);
}

void QENSlideSwitchView::select(
    const std::shared_ptr<ui::Button>& button, const std::shared_ptr<ui::Button>& other)
{
    button->setSelected(true);
    button->titleLabel()->setFont(tabItemSelectedFont);
    other->setSelected(false);
    other->titleLabel()->setFont(tabItemNormalFont);
    m_userSelectedTag = button->tag();
    tellSelected();
}

void QENSlideSwitchView::changeView(double x)
{
    const double width = bounds().width();
    const long whole = static_cast<long>(std::floor(x));
    const long page = static_cast<long>(std::floor(width));
    // On an exact page start there is no pair of tabs to blend between. The test for page also
    // keeps the remainder from dividing by zero before the view has a width.
    if (page <= 0 || whole % page == 0)
        return;
    // p is the tab at the left edge and f the share of the way to the next: at width 320 an offset
    // of 400 gives p 1 and f 0.25.
    const auto p = static_cast<std::size_t>(std::floor(x / width));
    const double f = x / width - p;
    auto left = tabButton(p);
    auto right = tabButton(p + 1);
    if (!left || !right)
        return;
    adjustScrollViewContentX(m_isLeftScroll ? *right : *left);
    // Past halfway the right tab wins. At exactly 0.5 the direction decides, so the tab the move
    // comes from stays selected.
    const bool rightWanted = f > 0.5 || (f == 0.5 && !m_isLeftScroll);
    const auto& wanted = rightWanted ? right : left;
    const auto& unwanted = rightWanted ? left : right;
    // Needing the other neighbour to be selected makes the change happen once per crossing, and
    // leaves the selection alone while it lies outside this pair.
    if (!wanted->isSelected() && unwanted->isSelected())
        select(wanted, unwanted);
    // Position and width are both blended by f: between tabs at x 0 and 160, each 160 wide, f 0.25
    // puts the line at x 40 + 15 = 55 with width 130.
    const ui::Rect l = left->frame();
    const ui::Rect r = right->frame();
    const double height = shadowImage ? shadowImage->size().height : 0;
    m_shadowImageView->setFrame({ l.x() + f * (r.x() - l.x()) + kIndicatorInset, kStripHeight - height,
        std::max(0.0, l.width() + f * (r.width() - l.width()) - 2 * kIndicatorInset), height });
}

void QENSlideSwitchView::tellSelected()
{
    if (auto delegate = m_delegate.lock())
        delegate->slideSwitchViewDidSelectedTab(*this, selectedTab());
}
