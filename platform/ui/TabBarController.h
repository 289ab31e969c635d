// TabBarController shows one of several pages above a tab bar of items
// (image, title, badge). Touching an item selects its page unless the
// delegate refuses; the page of each tab keeps its state while hidden.
#pragma once

#include "platform/foundation/Observable.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TabBarController;

class TabBarItem {
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title), changed(); }
    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image), changed(); }
    // Shown while selected; the image when none.
    std::shared_ptr<Image> selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::shared_ptr<Image> image) { m_selectedImage = std::move(image), changed(); }
    // A red mark at the image's corner: the text in a red capsule, or a
    // plain red dot for an empty text; nothing hides it.
    const std::optional<std::string>& badgeValue() const { return m_badge; }
    void setBadgeValue(std::optional<std::string> value) { m_badge = std::move(value), changed(); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Calls `handler` after every change for as long as the observation is
    // held; the tab's button holds it, so a page that outlives its tab bar
    // controller leaves nobody to call.
    [[nodiscard]] foundation::Observation observeChanges(std::function<void()> handler)
    {
        return m_revision.observe([handler = std::move(handler)](auto, auto) { handler(); });
    }

private:
    void changed() { m_revision.set(m_revision.get() + 1); }
    foundation::Observable<unsigned long long> m_revision;
    std::string m_title;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_selectedImage;
    std::optional<std::string> m_badge;
    int m_tag = 0;
};

// One tab's button: its image above its title, with the badge. It keeps its
// item and redraws when the item changes.
class TabBarButton : public Control {
public:
    static std::shared_ptr<TabBarButton> make(std::shared_ptr<TabBarItem> item);
    explicit TabBarButton(std::shared_ptr<TabBarItem> item)
        : m_item(std::move(item))
    {
    }
    const std::shared_ptr<TabBarItem>& item() const { return m_item; }
    Color tint = Color::rgb(0, 122, 255);
    Color unselectedTint = Color::rgb(146, 146, 146);
    std::string displayText() const override { return m_item ? m_item->title() : std::string(); }
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    std::shared_ptr<TabBarItem> m_item;
    foundation::Observation m_itemObservation; // ends with the button
};

class TabBar : public View {
public:
    static constexpr double kHeight = 49;
    TabBar();

    void setItems(const std::vector<std::shared_ptr<TabBarItem>>& items);
    std::size_t selectedIndex() const { return m_selected; }
    void setSelectedIndex(std::size_t index);
    std::optional<Color> barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<Color> color) { m_barTint = std::move(color), setNeedsDisplay(); }
    Color tintColor() const { return m_tint; }
    void setTintColor(const Color& color);
    // The titles' colour of the tabs not selected.
    Color unselectedItemTintColor() const { return m_unselectedTint; }
    void setUnselectedItemTintColor(const Color& color);
    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return m_buttons; }
    std::function<void(std::size_t)> onSelect;

    Size sizeThatFits(Size size) const override { return { size.width, kHeight }; }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    // An opaque tint fills the bar, so its kept bitmap needs no alpha.
    bool drawsOpaquely() const override;

private:
    std::vector<std::shared_ptr<TabBarButton>> m_buttons;
    std::size_t m_selected = 0;
    std::optional<Color> m_barTint;
    Color m_tint = Color::rgb(0, 122, 255);
    Color m_unselectedTint = Color::rgb(146, 146, 146);
};

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
    virtual void didSelectViewController(TabBarController&, ViewController&) { }
};

class TabBarController : public ViewController {
public:
    TabBarController();

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_controllers; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    std::size_t selectedIndex() const { return m_selected; }
    // Selects without asking the delegate, as code may.
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    std::shared_ptr<TabBar> tabBar();

    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return m_delegate.lock(); }

    // Hidden while the shown tab's stack holds a page that asks for it; its
    // navigation controller calls this after each push and pop.
    void updateTabBarForPush();
    Rect contentFrame() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

private:
    void setTabBarHiddenForPush(bool hidden);
    void userSelected(std::size_t index);
    void show(std::size_t index);
    void refreshBar();

    std::vector<std::shared_ptr<ViewController>> m_controllers;
    std::size_t m_selected = 0;
    std::shared_ptr<TabBar> m_bar;
    bool m_hiddenForPush = false;
    std::weak_ptr<TabBarControllerDelegate> m_delegate;
};

} // namespace ui
