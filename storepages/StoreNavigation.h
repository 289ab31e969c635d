// StoreNavigation holds what the web pages open in parts of the app that
// sit above them (the phone binding screen, the side menu and its pages, the
// VIP page). The app fills the slots at start; an empty slot does nothing.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct StoreNavigation {
    // Presents the phone binding screen in a navigation of its own over the
    // window's root; `bound` gets the bound phone, and `dismiss` closes the
    // screen (empty when the user closed it before the reply).
    std::function<void(ui::ViewController& page,
        std::function<void(const std::string& phone, std::function<void()> dismiss)> bound)>
        bindPhone;
    std::function<void(ui::ViewController& page)> pushVIPPage;
    // The side menu's pages.
    std::function<void()> openNoviceAward;
    std::function<void()> openRechargeRecord;
    std::function<void()> openRecharge;
    // The side menu's swipe: on, and whether only from the screen's edge.
    std::function<void(bool enabled, bool fromEdge)> sideMenuPan;

    static StoreNavigation& shared();
};
