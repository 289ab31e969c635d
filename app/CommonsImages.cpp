/*
 * Turns the main screen's exact pixel size into a name suffix and loads the picture of that name;
 * both loaders go through nameForScreen.
 */
#include "app/CommonsImages.h"

#include "platform/ui/Screen.h"

std::string CommonsImages::nameForScreen(const std::string& base)
{
    ui::Size pixels = ui::Screen::main().pixelSize();
    if (pixels.width == 640 && pixels.height == 960)
        return base;
    if (pixels.width == 750 && pixels.height == 1334)
        return base + "-667h";
    if (pixels.width == 1242 && pixels.height == 2208)
        return base + "-736h";
    // Sizes must match exactly in both directions, so 1334 x 750 ends here and not at "-667h".
    return base + "-568h";
}

std::string CommonsImages::jpgNameForScreen(const std::string& base) { return nameForScreen(base) + ".jpg"; }

std::shared_ptr<ui::Image> CommonsImages::image4AllDevice(const std::string& base)
{
    return ui::Image::named(nameForScreen(base));
}

std::shared_ptr<ui::Image> CommonsImages::image4AllDeviceJpg(const std::string& base)
{
    return ui::Image::named(jpgNameForScreen(base));
}
