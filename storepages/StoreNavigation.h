// StoreNavigation holds what the web pages open in parts of the app that
// sit above them (the phone binding screen, the side menu and its pages, the
// VIP page). The app fills the slots at start; an empty slot does nothing.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct StoreNavigation {
    // Presents the phone binding screen, `delegate` its delegate (held
    // weakly), in a navigation of its own over the window's root; answers the
    // screen, or null when none could be presented.
    std::function<std::shared_ptr<ui::ViewController>(
        ui::ViewController& page, std::weak_ptr<QENUserCenterProtocol> delegate)>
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
