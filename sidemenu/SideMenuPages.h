// The pages of this folder that the menu and its pages open, made in one place.
#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

struct SideMenuPages {
    static std::shared_ptr<ui::ViewController> makeIndividualCenter();
    static std::shared_ptr<ui::ViewController> makeEditProfile();
    static std::shared_ptr<ui::ViewController> makeFeedback();
    // The user-centre page (nothing in the app opens it yet).
    static std::shared_ptr<ui::ViewController> makeBookMine();
    static std::shared_ptr<ui::ViewController> makeAbout();
    // 2 the service agreement, 3 the privacy statement.
    static std::shared_ptr<ui::ViewController> makeProtocol(int type);
};
