// The bar at the top of a navigation stack: the top page's title (or title
// view) in the middle, its bar items at the left and right, and a back button
// to the page below when the page puts nothing of its own at the left. The
// bar is 44 points high; its background also fills the status bar's strip
// above it.
#pragma once

#include "platform/foundation/Observable.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class NavigationBar;

// One item of a bar: a title or image button, a custom view, or a fixed space.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    enum class Kind { Title, Image, Custom, FixedSpace };
    using Action = std::function<void(BarButtonItem&)>;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Action action = nullptr);
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image, Action action = nullptr);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    // A gap of `width` points (negative pulls the next item towards the edge).
    static std::shared_ptr<BarButtonItem> fixedSpace(double width);

    Kind kind() const { return m_kind; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    std::shared_ptr<Image> image() const { return m_image; }
    std::shared_ptr<View> customView() const { return m_customView; }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    std::optional<Color> tintColor() const { return m_tint; }
    void setTintColor(std::optional<Color> color);
    void setAction(Action action) { m_action = std::move(action); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The view the bar shows for this item (none for a space), made on first use.
    std::shared_ptr<View> view();
    void performAction();

private:
    void refreshButton();
    Kind m_kind = Kind::Title;
    std::string m_title;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<View> m_customView;
    std::shared_ptr<Button> m_button;
    double m_width = 0;
    bool m_enabled = true;
    std::optional<Color> m_tint;
    Action m_action;
    int m_tag = 0;
};

// What a page shows in the bar while it is on top.
class NavigationItem {
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title), changed(); }
    std::shared_ptr<View> titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<View> view) { m_titleView = std::move(view), changed(); }
    // The first item of the list (the one nearest the edge).
    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
    // Lists run from the bar's edge inwards.
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return m_left; }
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return m_right; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    // The title the page above shows on its back button, instead of this title.
    const std::string& backTitle() const { return m_backTitle; }
    void setBackTitle(std::string title) { m_backTitle = std::move(title), changed(); }
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides) { m_hidesBackButton = hides, changed(); }

    // Calls `handler` after every change for as long as the observation is
    // held. The bar showing the item holds it, so an item that outlives its bar
    // (a page kept and shown again by another navigation controller) calls nobody.
    [[nodiscard]] foundation::Observation observeChanges(std::function<void()> handler)
    {
        return m_revision.observe([handler = std::move(handler)](auto, auto) { handler(); });
    }

private:
    void changed() { m_revision.set(m_revision.get() + 1); }
    foundation::Observable<unsigned long long> m_revision;
    std::string m_title;
    std::shared_ptr<View> m_titleView;
    std::vector<std::shared_ptr<BarButtonItem>> m_left;
    std::vector<std::shared_ptr<BarButtonItem>> m_right;
    std::string m_backTitle;
    bool m_hidesBackButton = false;
};

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 16;

    NavigationBar();

    // Nothing: the light default; a colour: an opaque bar of it.
    std::optional<Color> barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<Color> color);
    // Colour of the back button and plain bar items.
    Color tintColor() const { return m_tint; }
    void setTintColor(const Color& color);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent, setNeedsDisplay(); }
    // A picture stretched over the bar (and the status bar's strip) instead of its tint.
    std::shared_ptr<Image> backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<Image> image)
    {
        m_backgroundImage = std::move(image), setNeedsDisplay();
    }
    Font titleFont() const { return m_titleFont; }
    Color titleColor() const { return m_titleColor; }
    void setTitleTextAttributes(const Font& font, const Color& color);
    // The strip above the bar that its background also fills (the status bar's).
    double topExtension() const { return m_topExtension; }
    void setTopExtension(double height) { m_topExtension = height, setNeedsDisplay(); }

    // The items of the stack, bottom first; the last is shown.
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
    NavigationItem* topItem() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    // The back button of the shown item, if any.
    std::shared_ptr<Button> backButton() const { return m_backButton; }
    std::function<void()> onBack;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    bool pointInside(Point point) const override;
    Rect opaqueArea() const override;
    Rect drawingArea(const Rect& bounds) const override;

private:
    void rebuild(bool animated);
    std::shared_ptr<View> m_content; // the shown item's views
    std::shared_ptr<Button> m_backButton;
    std::shared_ptr<Label> m_titleLabel;
    std::vector<std::shared_ptr<NavigationItem>> m_items;
    foundation::Observation m_topItemObservation; // ends with the bar
    std::optional<Color> m_barTint;
    std::shared_ptr<Image> m_backgroundImage;
    Color m_tint = Color::rgb(0, 122, 255);
    bool m_translucent = true;
    Font m_titleFont = Font::boldSystemFont(17);
    Color m_titleColor = Color::black();
    double m_topExtension = 0;
};

} // namespace ui
