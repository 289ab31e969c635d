// QENNavigationItem builds the account module's bar items: a title label and
// a back button with images, background images and a left-aligned title. It
// is the module's own look, apart from the app's (app/NavigationLook).
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QENNavigationItem {
public:
    // The title view becomes a bold centred label of that size and colour, sized to its text.
    static void customNavigationTitle(ui::NavigationItem& item, const std::string& title,
        double titleFontSize, const ui::Color& titleColor);

    struct BackButton {
        std::shared_ptr<ui::Image> image;
        std::shared_ptr<ui::Image> highlightImage;
        std::shared_ptr<ui::Image> backgroundImage;
        std::shared_ptr<ui::Image> backgroundHighlightImage;
        std::function<void()> action;
        int position = 0; // 0 left, 1 right, anything else: not installed
        std::string title;
        double titleSize = 16;
        ui::Color titleColor;
        ui::Color titleHighlightColor;
    };
    // A 73 x 44 point button at (0, 3); answers it whether installed or not.
    static std::shared_ptr<ui::Button> customNavigationBackButton(ui::NavigationItem& item, BackButton look);
};
