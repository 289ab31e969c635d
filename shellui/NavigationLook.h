// The app's navigation look, for any page: the dark opaque bar, the title
// label, the back and close buttons, the right title item with a red dot and
// the delete item; bar items pulled towards the screen edges by fixed spaces.
// A page outside a navigation stack gets no bar look.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class NavigationLook {
public:
    using Action = std::function<void()>;
    // The tag of every button the back-button builder makes, by which pages find it again.
    static constexpr int kEditButtonTag = 7101;
    static constexpr int kRedDotTag = 1000;
    static constexpr double kLeftMargin = -11;
    static constexpr double kRightMargin = -12;
    static ui::Color barColor() { return ui::Color::rgb(58, 58, 58); }

    // The dark bar, no extended edges, the back button (action `back`), opaque.
    static void setNavigationDeruRavaStyle(ui::ViewController& page, Action back);
    static void customNavigationTitle(ui::ViewController& page, const std::string& title);
    static void customNavigationTitle(
        ui::ViewController& page, const std::string& title, double fontSize, const std::string& colorHex);
    // Position 0 left, 1 right, anything else installs nothing; the item is returned in every case.
    static std::shared_ptr<ui::BarButtonItem> customNavigationBackButton(ui::ViewController& page,
        const std::string& normalImage, const std::string& highlightImage, Action action, int position,
        const std::string& title, double titleSize, const std::string& titleColor,
        const std::string& titleHighlightColor);
    static void customNavigationCloseButton(ui::ViewController& page, const std::string& normalImage,
        const std::string& highlightImage, Action action, int position, const std::string& title,
        double titleSize, const std::string& titleColor, const std::string& titleHighlightColor);
    static void rightNavigationItemWithTitle(
        ui::ViewController& page, const std::string& title, bool showRedAlert, Action action);
    static void deleteNavigationItemWithTarget(ui::ViewController& page, Action action);

    // The items with the fixed space before them (the space alone for no item).
    static void setLeftBarButtonItem(ui::NavigationItem& item, std::shared_ptr<ui::BarButtonItem> button);
    static void setRightBarButtonItem(ui::NavigationItem& item, std::shared_ptr<ui::BarButtonItem> button);
};

// A button whose image and title sit at its left edge instead of its middle.
class LeftAlignedButton : public ui::Button {
public:
    using ui::Button::Button;
    static std::shared_ptr<LeftAlignedButton> make(const ui::Rect& frame = {});
    void layoutSubviews() override;
};
