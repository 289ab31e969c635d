// StoreNavigation holds what the web pages open in parts of the app that
// sit above them or are not built yet (the phone binding screen, the side
// menu and its pages, the VIP page, the share sheet). The
// app fills the slots at start; an empty slot does nothing.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ShareContent {
    std::string link;
    std::string content;
    std::string title;
    std::vector<std::string> platforms; // share-client platform names, in the page's order
    std::string imageURL;
};

struct StoreNavigation {
    // Presents the phone binding screen; `bound` gets the bound phone, and
    // `dismiss` closes the screen.
    std::function<void(ui::ViewController& page,
        std::function<void(const std::string& phone, std::function<void()> dismiss)> bound)>
        bindPhone;
    std::function<void(ui::ViewController& page)> pushVIPPage;
    // The side menu's pages.
    std::function<void()> openNoviceAward;
    std::function<void()> openRechargeRecord;
    std::function<void()> openRecharge;
    // The share sheet; `finished` gets the share client's result code and
    // whether it came with result data.
    std::function<void(ui::ViewController& page, const ShareContent& content,
        std::function<void(int code, bool hasData)> finished)>
        share;
    // The side menu's swipe: on, and whether only from the screen's edge.
    std::function<void(bool enabled, bool fromEdge)> sideMenuPan;

    static StoreNavigation& shared();
};
