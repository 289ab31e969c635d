/*
 * Draws a navigation bar and fills it from the top item of a stack. setItems() watches the top
 * item, and a change to it, a new tint or new title attributes leads to rebuild(), which makes a
 * fresh content view with the item's buttons, perhaps a back button, and a title. layoutSubviews()
 * then places the side items from the edges inward and gives the title what is left. Bar button
 * items create their button on first use and keep it, so a rebuild shows the same button again.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Screen.h"

#include <cairo.h>
#include <cmath>

namespace ui {

namespace {

    constexpr double kItemSpacing = 8;
    constexpr double kBackChevronWidth = 13;

    // The back button: a chevron and the title of the page below.
    class BackButton : public Button {
    public:
        using Button::Button;
        Color tint = Color::rgb(0, 122, 255);
        void draw(cairo_t* cr, const Rect& rect) override
        {
            // The base class draws first, so the chevron lies over whatever the button itself
            // paints.
            Button::draw(cr, rect);
            Rect b = bounds();
            cairo_save(cr);
            tint.setSource(cr, isHighlighted() ? 0.3 : 1);
            cairo_set_line_width(cr, 3);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // The tip is at x 10 and the arms end at x 19, clear of the title, which rebuild()
            // insets by 13 + 12 = 25 points.
            double x = 10, y = b.midY();
            cairo_move_to(cr, x + 9, y - 10);
            cairo_line_to(cr, x, y);
            cairo_line_to(cr, x + 9, y + 10);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    };

} // namespace

// MARK: BarButtonItem

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_kind = Kind::Title;
    item->m_title = std::move(title);
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image, Action action)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_kind = Kind::Image;
    item->m_image = std::move(image);
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_kind = Kind::Custom;
    item->m_customView = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width)
{
    auto item = std::make_shared<BarButtonItem>();
    item->m_kind = Kind::FixedSpace;
    item->m_width = width;
    return item;
}

void BarButtonItem::setTitle(std::string title)
{
    m_title = std::move(title);
    refreshButton();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    refreshButton();
}

void BarButtonItem::setTintColor(std::optional<Color> color)
{
    m_tint = std::move(color);
    refreshButton();
}

// Answers null for a fixed space, and for a custom item made with a null view, so callers check
// the result. The button is made on the first call and returned again afterwards.
std::shared_ptr<View> BarButtonItem::view()
{
    switch (m_kind) {
    case Kind::FixedSpace:
        return nullptr;
    case Kind::Custom:
        return m_customView;
    case Kind::Title:
    case Kind::Image:
        break;
    }
    if (!m_button) {
        m_button = Button::make();
        // The item owns the button and the button owns this action; a strong reference here would
        // form a cycle and keep both alive.
        std::weak_ptr<BarButtonItem> weak = weak_from_this();
        m_button->addAction(
            [weak](Control&) {
                if (auto self = weak.lock())
                    self->performAction();
            },
            ControlEventTouchUpInside);
        refreshButton();
    }
    return m_button;
}

void BarButtonItem::refreshButton()
{
    // Changes made before the first view() call just fill the fields; view() calls this again once
    // the button exists.
    if (!m_button)
        return;
    Color tint = m_tint.value_or(Color::rgb(0, 122, 255));
    m_button->setTitle(m_title, ControlStateNormal);
    m_button->setTitleColor(tint, ControlStateNormal);
    m_button->setTitleColor(tint.withAlpha(0.3), ControlStateHighlighted);
    m_button->setTitleColor(Color::white(0.6), ControlStateDisabled);
    m_button->titleLabel()->setFont(Font::systemFont(17));
    if (m_image)
        m_button->setImage(m_image, ControlStateNormal);
    m_button->setEnabled(m_enabled);
    Size fit = m_button->sizeThatFits({ 0, 0 });
    // A set width wins. Otherwise the fitted width gets 4 points more and is at least 30: a fit of
    // 20 gives 24 and becomes 30, a fit of 50 gives 54.
    double width = m_width > 0 ? m_width : std::max(fit.width + 4, 30.0);
    m_button->setFrame({ 0, 0, width, NavigationBar::kHeight });
}

void BarButtonItem::performAction()
{
    // Checked here as well as on the button, since this can also be called without a touch.
    if (!m_enabled || !m_action)
        return;
    auto action = m_action; // the action may replace itself
    action(*this);
}

// MARK: NavigationItem

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const
{
    // The single-item getter answers the first of the list, or null when that side is empty.
    return m_left.empty() ? nullptr : m_left.front();
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const
{
    return m_right.empty() ? nullptr : m_right.front();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    m_left.clear();
    // A null item leaves the side empty, so passing null removes whatever was there.
    if (item)
        m_left.push_back(std::move(item));
    changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item)
{
    m_right.clear();
    if (item)
        m_right.push_back(std::move(item));
    changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    m_left = std::move(items);
    // Null entries are dropped because the bar dereferences each item without a check.
    std::erase(m_left, nullptr);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    m_right = std::move(items);
    std::erase(m_right, nullptr);
    changed();
}

// MARK: NavigationBar

NavigationBar::NavigationBar() { setFrame({ 0, 0, Screen::main().bounds().width(), kHeight }); }

void NavigationBar::setBarTintColor(std::optional<Color> color)
{
    m_barTint = std::move(color);
    setNeedsDisplay();
}

void NavigationBar::setTintColor(const Color& color)
{
    m_tint = color;
    // The tint is copied into the back button when it is made, so a redraw alone would not show
    // the new colour.
    rebuild(false);
}

void NavigationBar::setTitleTextAttributes(const Font& font, const Color& color)
{
    m_titleFont = font;
    m_titleColor = color;
    rebuild(false);
}

Size NavigationBar::sizeThatFits(Size) const { return { bounds().width(), kHeight }; }

bool NavigationBar::pointInside(Point point) const
{
    // The strip above belongs to the bar too, so touches there go nowhere else.
    Rect b = bounds();
    return Rect { b.x(), b.y() - m_topExtension, b.width(), b.height() + m_topExtension }.contains(point);
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated)
{
    // Null items go first, so the last entry is a real item and the one before it can name the
    // back button.
    std::erase(items, nullptr);
    m_items = std::move(items);
    // The old observation ends before a new one starts, so an item that has left the top no longer
    // rebuilds the bar. With an empty stack nothing is observed.
    m_topItemObservation.reset();
    if (auto* top = topItem()) {
        auto weak = weakOf(*this);
        m_topItemObservation = top->observeChanges([weak] {
            if (auto self = weak.lock())
                self->rebuild(false);
        });
    }
    rebuild(animated);
}

void NavigationBar::draw(cairo_t* cr, const Rect&)
{
    Rect b = bounds();
    Rect full { b.x(), b.y() - m_topExtension, b.width(), b.height() + m_topExtension };
    Color ground = m_barTint.value_or(Color::rgb(248, 248, 248));
    // Just the default ground is made slightly see-through; a bar tint is drawn with its own
    // alpha.
    if (m_translucent && !m_barTint)
        ground = ground.withAlpha(0.97);
    ground.setSource(cr);
    cairo_rectangle(cr, full.x(), full.y(), full.width(), full.height());
    cairo_fill(cr);
    if (m_backgroundImage)
        m_backgroundImage->draw(cr, full);
    // The hairline under the bar.
    double h = Screen::main().hairline();
    // Over a tinted bar the line is black at 30 percent, so it darkens that colour; otherwise it
    // is a fixed grey. It starts at maxY, outside the bounds, which is why drawingArea() adds its
    // height.
    Color line = m_barTint ? Color::black().withAlpha(0.3) : Color::rgb(178, 178, 178);
    line.setSource(cr);
    cairo_rectangle(cr, b.x(), b.maxY(), b.width(), h);
    cairo_fill(cr);
}

Rect NavigationBar::opaqueArea() const
{
    // The ground is opaque unless the bar is the light translucent default.
    bool opaqueGround = m_barTint ? m_barTint->alpha >= 1 && !m_barTint->pattern : !m_translucent;
    // An opaque background image is drawn over the same rectangle as the ground, so it counts even
    // when the ground is see-through.
    if (!opaqueGround && !(m_backgroundImage && m_backgroundImage->isOpaque()))
        return View::opaqueArea();
    Rect b = bounds();
    return { b.x(), b.y() - m_topExtension, b.width(), b.height() + m_topExtension };
}

Rect NavigationBar::drawingArea(const Rect& b) const
{
    // The status bar's strip above, the hairline below.
    return { b.x(), b.y() - m_topExtension, b.width(),
        b.height() + m_topExtension + Screen::main().hairline() };
}

void NavigationBar::rebuild(bool animated)
{
    // The old content stays in the bar until the new one is in place, so the two can cross-fade.
    auto old = m_content;
    m_content = std::make_shared<View>();
    m_content->setFrame(bounds());
    // Cleared before the new content is made, because layoutSubviews() tells from these two
    // whether there is a back button or a title label.
    m_backButton.reset();
    m_titleLabel.reset();
    NavigationItem* top = topItem();
    if (top) {
        for (auto& item : top->leftBarButtonItems())
            if (auto v = item->view())
                m_content->addSubview(v);
        for (auto& item : top->rightBarButtonItems())
            if (auto v = item->view())
                m_content->addSubview(v);
        // A back button needs an item below, no left items of the top item's own, and no request
        // to hide it.
        bool back = m_items.size() > 1 && top->leftBarButtonItems().empty() && !top->hidesBackButton();
        if (back) {
            NavigationItem* below = m_items[m_items.size() - 2].get();
            // The item's back title is preferred over its plain title.
            std::string title
                = below && !below->backTitle().empty() ? below->backTitle() : (below ? below->title() : "");
            // An empty title, or one wider than 100 points in the button's font, is replaced by
            // the general word for back.
            if (title.empty() || TextDrawing::measure(title, { Font::systemFont(17) }, { 0, 0 }).width > 100)
                title = "返回";
            auto button = std::make_shared<BackButton>();
            button->tint = m_tint;
            button->titleLabel();
            button->imageView();
            button->setTitle(title, ControlStateNormal);
            button->setTitleColor(m_tint, ControlStateNormal);
            button->setTitleColor(m_tint.withAlpha(0.3), ControlStateHighlighted);
            button->titleLabel()->setFont(Font::systemFont(17));
            button->setContentEdgeInsets({ 0, kBackChevronWidth + 12, 0, 0 });
            // The label's width plus 33 points: 25 go to the inset on the left and 8 remain on the
            // right. A title 34 wide gives a button 67 wide.
            double width = button->titleLabel()->sizeThatFits({ 0, 0 }).width + kBackChevronWidth + 20;
            button->setFrame({ 0, 0, width, kHeight });
            // A touch in flight keeps the button, which may then outlive the bar.
            button->addAction(
                [weak = weakOf(*this)](Control&) {
                    // onBack is looked up when the touch ends, so it may be set or replaced after
                    // the button was built.
                    if (auto self = weak.lock(); self && self->onBack)
                        self->onBack();
                },
                ControlEventTouchUpInside);
            m_backButton = button;
            m_content->addSubview(button);
        }
        // With a title view of the item's own, m_titleLabel stays null and layoutSubviews() uses
        // that view instead.
        if (auto titleView = top->titleView()) {
            m_content->addSubview(titleView);
        } else {
            m_titleLabel = std::make_shared<Label>();
            m_titleLabel->setText(top->title());
            m_titleLabel->setFont(m_titleFont);
            m_titleLabel->setTextColor(m_titleColor);
            m_titleLabel->setTextAlignment(TextAlignment::Center);
            m_content->addSubview(m_titleLabel);
        }
    }
    addSubview(m_content);
    // Laid out at once, so the new content has its frames before any fade starts.
    layoutSubviews();
    if (old) {
        if (animated) {
            // The starting alpha is set outside any animation, so the fade really begins at 0 even
            // if the caller is animating.
            performWithoutAnimation([&] { m_content->setAlpha(0); });
            auto content = m_content;
            View::animate(
                0.3,
                [&] {
                    old->setAlpha(0);
                    content->setAlpha(1);
                },
                [old](bool) { old->removeFromSuperview(); });
        } else {
            old->removeFromSuperview();
        }
    }
}

void NavigationBar::layoutSubviews()
{
    if (!m_content)
        return;
    Rect b = bounds();
    m_content->setFrame(b);
    NavigationItem* top = topItem();
    if (!top)
        return;
    // Places one side from its edge inward and returns where the next item would go, spacing
    // included. On the left x is the next item's left edge, on the right its right edge.
    auto place = [&](const std::vector<std::shared_ptr<BarButtonItem>>& items, bool left) {
        double x = left ? kEdgeMargin : b.width() - kEdgeMargin;
        // The back button starts at 0 instead of the edge margin. As rebuild() makes one just when
        // there are no left items, the x found here serves to keep the title clear of it.
        if (left && m_backButton) {
            m_backButton->setFrame({ 0, 0, m_backButton->frame().width(), kHeight });
            x = m_backButton->frame().maxX() + kItemSpacing;
        }
        for (auto& item : items) {
            if (item->kind() == BarButtonItem::Kind::FixedSpace) {
                // A fixed space moves x by its exact width and adds no item spacing of its own.
                x += left ? item->width() : -item->width();
                continue;
            }
            auto v = item->view();
            if (!v)
                continue;
            Size s = v->frame().size;
            // Views taller than the bar are cut to its height, and shorter ones are centred in it.
            double h = std::min(s.height, kHeight);
            double y = (kHeight - h) / 2;
            if (left) {
                v->setFrame({ x, y, s.width, h });
                x += s.width + kItemSpacing;
            } else {
                v->setFrame({ x - s.width, y, s.width, h });
                x -= s.width + kItemSpacing;
            }
        }
        return x;
    };
    double leftEnd = place(top->leftBarButtonItems(), true);
    double rightStart = place(top->rightBarButtonItems(), false);
    std::shared_ptr<View> title = top->titleView();
    if (!title)
        title = m_titleLabel;
    if (!title)
        return;
    Size s = title == m_titleLabel ? m_titleLabel->sizeThatFits({ 0, 0 }) : title->frame().size;
    // To stay centred, the title leaves the wider side's room free on both sides. In a bar 320
    // wide with leftEnd 100 and rightStart 280, the sides need 100 and 40, so the title gets at
    // most 320 - 200 = 120.
    double width = std::min(s.width, b.width() - 2 * std::max(leftEnd, b.width() - rightStart));
    // With leftEnd 140 and rightStart 280 the centred width would be 40, so the title may take the
    // whole gap of 140 instead. A title narrower than 60 by itself also comes here and keeps its
    // width if the gap allows it.
    if (width < 60) // no room in the middle: take what lies between the items
        width = std::min(s.width, rightStart - leftEnd);
    // Centred first, then pushed off the items: in a bar 320 wide, a title 140 wide starts at 90,
    // and a leftEnd of 140 moves it to 140.
    double x = (b.width() - width) / 2;
    if (x < leftEnd)
        x = leftEnd;
    // The right side is checked last, so it decides if both would apply.
    if (x + width > rightStart)
        x = rightStart - width;
    double h = std::min(title == m_titleLabel ? kHeight : s.height, kHeight);
    // The width can be negative when the two sides meet or overlap; the title then gets zero
    // width.
    title->setFrame({ x, (kHeight - h) / 2, std::max(0.0, width), h });
}

} // namespace ui
