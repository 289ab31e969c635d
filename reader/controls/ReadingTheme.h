// ReadingTheme is the look of a reader page: the colours of the body and of
// the header and footer texts, the page background and the battery frame.
// Day themes come from the theme list and are shared; a night theme is made
// anew for every request. A property left empty paints nothing.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <memory>
#include <optional>
#include <string>

class ReadingTheme {
public:
    std::optional<ui::Color> topBottomTitleColor;
    std::optional<ui::Color> articleColor;
    std::shared_ptr<ui::Image> backgroundImage;
    std::shared_ptr<ui::Image> batteryImage;
    // Position in the theme list; the night theme keeps 0.
    long background = 0;
    // 0 for a day theme, 1 for the night theme.
    long theme = 0;

    // "<background = %ld, theme = %ld>".
    std::string description() const;
    // The first list entry and the night theme are stretched over the page;
    // the others are tiled.
    bool drawsStretched() const { return background == 0; }
};
