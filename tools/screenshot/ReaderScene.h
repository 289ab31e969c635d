// ReaderScene puts a reader page (the theme's background and a page of
// sample text) on the key window, with the top and bottom bars over it, as
// the reading screen shows them when the menus are open. It is the scene the
// screenshot runner and the render benchmark draw until the app has screens
// of its own to launch; it reads the current reader settings and theme.
#pragma once

#include "platform/ui/Window.h"
#include "reader/DUVOReaderView.h"
#include "reader/controls/BrightnessView.h"
#include "reader/controls/MenuBottomView.h"
#include "reader/controls/MenuTopView.h"

#include <memory>
#include <string>

struct ReaderScene {
    std::shared_ptr<BrightnessView> page;
    std::shared_ptr<DUVOReaderView> text;
    std::shared_ptr<MenuTopView> top;
    std::shared_ptr<MenuBottomView> bottom;

    // Sample body text of about one page.
    static std::u16string sampleText();
    // Wires the text and theme settings to the reader settings row (the
    // reading screen's job in the app).
    static void connectSettings();
    // Builds the page on the window; the bars are added but not yet slid in.
    static ReaderScene build(ui::Window& window);
    // Slides both bars in (the caller advances the clock by their duration).
    void showBars();
    void hideBars();
};
