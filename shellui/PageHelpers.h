// Helpers any page may call: the grey loading indicator and the tip label in
// its view (each made once per page and kept while the page lives), and the
// page on top of the window's controllers.
#pragma once

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class PageHelpers {
public:
    static void showNetworkLoading(ui::ViewController& page);
    static void hideNetworkLoading(ui::ViewController& page);
    // Type 0: 20 points below the top; 1: at half the screen less 64; others: not placed.
    static void showTipsLableWithTitle(ui::ViewController& page, const std::string& title, unsigned type);
    static void hideTipsLable(ui::ViewController& page);
    static std::shared_ptr<ui::Label> kTipsLable(const ui::ViewController& page);
    static void setKTipsLable(ui::ViewController& page, std::shared_ptr<ui::Label> label);
    static std::shared_ptr<ui::ActivityIndicator> kActivityIndicatorView(const ui::ViewController& page);
    static void setKActivityIndicatorView(
        ui::ViewController& page, std::shared_ptr<ui::ActivityIndicator> view);

    // The page a person sees: presented pages first, then a stack's top, then a tab's selection.
    static std::shared_ptr<ui::ViewController> currentViewController();
    static std::shared_ptr<ui::ViewController> findBestViewController(
        std::shared_ptr<ui::ViewController> controller);
};
