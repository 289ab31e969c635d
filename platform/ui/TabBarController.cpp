/*
 * Runs a set of pages behind a bar of buttons. A touch on a button goes through the bar's onSelect
 * to userSelected(), which asks the delegate and then uses setSelectedIndex() and show() to swap
 * the page views. The selected index is kept in both the bar and the controller, and the
 * controller copies its own into the bar. Since automatic forwarding is off, the controller passes
 * appearance calls to its pages itself, and their begin and end calls must stay paired. Buttons
 * watch their items and redraw themselves, so a changed title or badge needs no new bar.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

    constexpr double kImageSide = 30;
    const Color kBadgeRed = Color::rgb(255, 59, 48);

} // namespace

// MARK: ViewController's tab parts

TabBarItem& ViewController::tabBarItem()
{
    // Made on first use, so the reference returned is valid for a page that never set up a tab.
    if (!m_tabBarItem)
        m_tabBarItem = std::make_shared<TabBarItem>();
    return *m_tabBarItem;
}

TabBarController* ViewController::tabBarController() const
{
    // Climbs through all ancestors, so a page inside a navigation stack finds the tab controller
    // too; the nearest one wins.
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController())
        if (auto* tabs = dynamic_cast<TabBarController*>(parent.get()))
            return tabs;
    return nullptr;
}

// MARK: TabBarButton

std::shared_ptr<TabBarButton> TabBarButton::make(std::shared_ptr<TabBarItem> item)
{
    auto button = std::make_shared<TabBarButton>(std::move(item));
    if (button->m_item) {
        // The button holds the observation and the observation holds this handler, so a strong
        // pointer here would keep the button alive for good.
        std::weak_ptr<TabBarButton> weak = button;
        button->m_itemObservation = button->m_item->observeChanges([weak] {
            if (auto self = weak.lock())
                self->setNeedsDisplay();
        });
    }
    return button;
}

void TabBarButton::draw(cairo_t* cr, const Rect&)
{
    if (!m_item)
        return;
    Rect b = bounds();
    Color color = isSelected() ? tint : unselectedTint;
    // A selected tab without a selected image falls back to the plain one.
    auto image = isSelected() && m_item->selectedImage() ? m_item->selectedImage() : m_item->image();
    Rect imageRect { b.midX() - kImageSide / 2, 5, kImageSide, kImageSide };
    if (image) {
        Size s = image->size();
        // Large images shrink to fit the square and small ones keep their size. A 60 by 40 image
        // gets min(1, 0.5, 0.75) = 0.5 and is drawn 30 by 20, its top at 5 + (30 - 20) / 2 = 10.
        // The inner max keeps a zero size from dividing by zero.
        double scale
            = std::min({ 1.0, kImageSide / std::max(1.0, s.width), kImageSide / std::max(1.0, s.height) });
        Rect r { b.midX() - s.width * scale / 2, 5 + (kImageSide - s.height * scale) / 2, s.width * scale,
            s.height * scale };
        image->draw(cr, r, isHighlighted() ? 0.6 : 1);
        // The badge hangs on the corner of the image as drawn, or of the empty square when there
        // is no image.
        imageRect = r;
    }
    TextStyle style;
    style.font = Font::systemFont(10);
    style.color = color;
    style.alignment = TextAlignment::Center;
    TextDrawing::draw(cr, m_item->title(), style, { b.x(), b.maxY() - 16, b.width(), 14 });
    if (auto badge = m_item->badgeValue()) {
        cairo_save(cr);
        kBadgeRed.setSource(cr);
        if (badge->empty()) {
            cairo_arc(cr, imageRect.maxX() + 1, imageRect.minY() + 3, 5, 0, 2 * M_PI);
            cairo_fill(cr);
        } else {
            TextStyle text;
            text.font = Font::systemFont(13);
            text.color = Color::white(1);
            text.alignment = TextAlignment::Center;
            // The capsule's ends are half circles of radius 9, so it can't be narrower than 18; at
            // exactly 18 it is a circle, and longer text widens it to the right.
            double w = std::max(18.0, TextDrawing::measure(*badge, text, { 0, 0 }).width + 10);
            Rect r { imageRect.maxX() - 8, imageRect.minY() - 3, w, 18 };
            // cairo_arc draws a line from the current point if there is one, so the capsule starts
            // a sub-path of its own.
            cairo_new_sub_path(cr);
            cairo_arc(cr, r.minX() + 9, r.midY(), 9, M_PI / 2, 3 * M_PI / 2);
            cairo_arc(cr, r.maxX() - 9, r.midY(), 9, -M_PI / 2, M_PI / 2);
            cairo_close_path(cr);
            cairo_fill(cr);
            TextDrawing::draw(cr, *badge, text, r);
        }
        cairo_restore(cr);
    }
}

// MARK: TabBar

TabBar::TabBar()
{
    setFrame({ 0, 0, Screen::main().bounds().width(), kHeight });
    setShouldRasterize(true); // still while the page above it scrolls
}

void TabBar::setItems(const std::vector<std::shared_ptr<TabBarItem>>& items)
{
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    // The buttons are rebuilt rather than matched to the new items, so pointers taken from
    // buttons() before this call are no longer in the bar.
    m_buttons.clear();
    auto weak = weakOf(*this);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto button = TabBarButton::make(items[i]);
        button->tint = m_tint;
        button->unselectedTint = m_unselectedTint;
        button->setSelected(i == m_selected);
        // A touch in flight keeps the button, which may then outlive the bar.
        button->addAction(
            [weak, i](Control&) {
                if (auto self = weak.lock(); self && self->onSelect)
                    self->onSelect(i);
            },
            ControlEventTouchUpInside);
        addSubview(button);
        m_buttons.push_back(button);
    }
    setNeedsLayout();
}

void TabBar::setSelectedIndex(std::size_t index)
{
    // The index is stored even when no button has it yet; setItems() reads it when it makes the
    // buttons.
    m_selected = index;
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelected(i == index);
}

void TabBar::setTintColor(const Color& color)
{
    m_tint = color;
    for (auto& button : m_buttons) {
        button->tint = color;
        button->setNeedsDisplay();
    }
}

void TabBar::setUnselectedItemTintColor(const Color& color)
{
    m_unselectedTint = color;
    for (auto& button : m_buttons) {
        button->unselectedTint = color;
        button->setNeedsDisplay();
    }
}

void TabBar::layoutSubviews()
{
    Rect b = bounds();
    if (m_buttons.empty())
        return;
    // Buttons share the width equally: four tabs on 320 points get 80 each.
    double w = b.width() / m_buttons.size();
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setFrame({ b.x() + i * w, b.y(), w, b.height() });
}

void TabBar::draw(cairo_t* cr, const Rect&)
{
    Rect b = bounds();
    m_barTint.value_or(Color::rgb(248, 248, 248)).setSource(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_fill(cr);
    Color::rgb(178, 178, 178).setSource(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), Screen::main().hairline());
    cairo_fill(cr);
}

bool TabBar::drawsOpaquely() const
{
    // The fallback colour must stay the same as in draw(), or this answer would describe a
    // different fill. A pattern, some transparency or rounded corners leave the decision to View.
    Color tint = m_barTint.value_or(Color::rgb(248, 248, 248));
    return (tint.alpha >= 1 && !tint.pattern && cornerRadius() <= 0) || View::drawsOpaquely();
}

// MARK: TabBarController

TabBarController::TabBarController() = default;

std::shared_ptr<TabBar> TabBarController::tabBar()
{
    if (!m_bar) {
        m_bar = std::make_shared<TabBar>();
        // The controller owns the bar and the bar owns this handler, so the pointer back is weak
        // to avoid a cycle. weak_from_this() is empty until a shared_ptr owns the controller, so
        // the first call must not come from a constructor.
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_bar->onSelect = [weak](std::size_t index) {
            if (auto self = std::static_pointer_cast<TabBarController>(weak.lock()))
                self->userSelected(index);
        };
    }
    return m_bar;
}

void TabBarController::loadView()
{
    auto view = std::make_shared<View>(Screen::main().bounds());
    view->setBackgroundColor(Color::white(1));
    setView(view);
}

void TabBarController::viewDidLoad()
{
    // The bar goes in before show(), which inserts the page's view below it.
    view()->addSubview(tabBar());
    refreshBar();
    show(m_selected);
}

Rect TabBarController::contentFrame() const
{
    // Until the view is loaded, the screen's bounds stand in for it.
    Rect b = isViewLoaded() ? const_cast<TabBarController*>(this)->view()->bounds() : Screen::main().bounds();
    if (m_hiddenForPush || (m_bar && m_bar->isHidden()))
        return b;
    // With the bar showing, a page in a view 568 points high gets 568 - 49 = 519.
    return { b.x(), b.y(), b.width(), b.height() - TabBar::kHeight };
}

void TabBarController::viewWillLayoutSubviews()
{
    Rect b = view()->bounds();
    // A bar hidden for a push keeps its last frame, and contentFrame() then gives the page the
    // whole height.
    if (m_bar && !m_hiddenForPush)
        m_bar->setFrame({ b.x(), b.maxY() - TabBar::kHeight, b.width(), TabBar::kHeight });
    if (auto selected = selectedViewController(); selected && selected->isViewLoaded())
        selected->view()->setFrame(contentFrame());
}

void TabBarController::updateTabBarForPush()
{
    bool hides = false;
    // One page anywhere in the stack is enough to hide the bar, so it stays hidden while further
    // pages are pushed above that one. A selected page that is not a navigation controller leaves
    // it shown.
    if (auto* nav = dynamic_cast<NavigationController*>(selectedViewController().get()))
        hides = std::any_of(nav->viewControllers().begin(), nav->viewControllers().end(),
            [](const auto& c) { return c->hidesBottomBarWhenPushed(); });
    setTabBarHiddenForPush(hides);
}

void TabBarController::setTabBarHiddenForPush(bool hidden)
{
    if (hidden == m_hiddenForPush)
        return;
    m_hiddenForPush = hidden;
    if (!m_bar)
        return;
    m_bar->setHidden(hidden);
    if (isViewLoaded()) {
        // Laying out at once gives the page its new height in the same step as the bar's change.
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers)
{
    auto old = selectedViewController();
    for (auto& c : m_controllers) {
        // Only the selected page, and only when its view is in a window, is told that it
        // disappears; other loaded views are just detached.
        if (c == old && c->isViewLoaded() && c->view()->window() && isViewLoaded()) {
            c->beginAppearanceTransition(false, false);
            c->view()->removeFromSuperview();
            c->endAppearanceTransition();
        } else if (c->isViewLoaded()) {
            c->view()->removeFromSuperview();
        }
        c->removeFromParentViewController();
    }
    m_controllers = std::move(controllers);
    // Nulls go before the loop below, which dereferences each entry.
    std::erase(m_controllers, nullptr);
    for (auto& c : m_controllers) {
        addChildViewController(c);
        c->didMoveToParentViewController(this);
    }
    // The selection starts over at the first page, even if the old selected page is also in the
    // new list.
    m_selected = 0;
    refreshBar();
    if (isViewLoaded())
        show(m_selected);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const
{
    return m_selected < m_controllers.size() ? m_controllers[m_selected] : nullptr;
}

void TabBarController::refreshBar()
{
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (auto& c : m_controllers) {
        auto& item = c->tabBarItem();
        // Only an empty title is filled in, so one set by the page itself is kept. Once filled, it
        // no longer follows later changes of the page's title.
        if (item.title().empty()) {
            // A navigation stack's tab is named after its first page.
            auto* nav = dynamic_cast<NavigationController*>(c.get());
            item.setTitle(!c->title().empty() || !nav || nav->viewControllers().empty()
                    ? c->title()
                    : nav->viewControllers().front()->title());
        }
        // tabBarItem() above has created the item by now, so the pointer is not null.
        items.push_back(c->m_tabBarItem);
    }
    tabBar()->setItems(items);
    // The bar may still hold an older index, which setItems() has just applied to the new buttons;
    // this brings it in line.
    tabBar()->setSelectedIndex(m_selected);
}

void TabBarController::show(std::size_t index)
{
    if (index >= m_controllers.size() || !isViewLoaded())
        return;
    auto container = view();
    // While the controller is not on screen no calls are sent here; viewWillAppear() and
    // viewDidAppear() pass them to the selected page later.
    bool showing = container->window()
        && (appearance() == Appearance::Appeared || appearance() == Appearance::Appearing);
    auto to = m_controllers[index];
    std::shared_ptr<ViewController> from;
    // The outgoing page is found by where its view sits, because m_selected already names the new
    // page when setSelectedIndex() gets here.
    for (auto& c : m_controllers)
        if (c != to && c->isViewLoaded() && c->view()->superview().get() == container.get())
            from = c;
    if (showing) {
        if (from)
            from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    if (from)
        from->view()->removeFromSuperview();
    updateTabBarForPush(); // the bar as the shown tab's stack wants it
    auto v = to->view();
    v->setFrame(contentFrame());
    // Going in below the bar keeps the bar on top of the page.
    container->insertSubviewBelow(v, m_bar.get());
    if (showing) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
}

void TabBarController::setSelectedIndex(std::size_t index)
{
    if (index >= m_controllers.size())
        return;
    m_selected = index;
    tabBar()->setSelectedIndex(index);
    show(index);
}

void TabBarController::userSelected(std::size_t index)
{
    if (index >= m_controllers.size())
        return;
    auto target = m_controllers[index];
    if (auto d = delegate(); d && !d->shouldSelectViewController(*this, *target)) {
        tabBar()->setSelectedIndex(m_selected); // the touched button does not stay selected
        return;
    }
    // Touching the selected tab again leaves the page alone, yet the delegate is still asked
    // before and told after.
    if (index != m_selected)
        setSelectedIndex(index);
    if (auto d = delegate())
        d->didSelectViewController(*this, *target);
}

void TabBarController::viewWillAppear(bool animated)
{
    if (auto c = selectedViewController())
        c->beginAppearanceTransition(true, animated);
}

void TabBarController::viewDidAppear(bool)
{
    if (auto c = selectedViewController())
        c->endAppearanceTransition();
}

void TabBarController::viewWillDisappear(bool animated)
{
    if (auto c = selectedViewController())
        c->beginAppearanceTransition(false, animated);
}

void TabBarController::viewDidDisappear(bool)
{
    if (auto c = selectedViewController())
        c->endAppearanceTransition();
}

} // namespace ui
