// The shelf screen in a navigation controller in a tab bar controller, as the
// app's root screen holds it, for fixtures that show the shelf in a window.
#pragma once

#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

struct ShelfInTabs {
    // A new shelf in its stack and tab, the tabs at the window's root.
    void putShelfInTabs(ui::Window& window)
    {
        shelf = std::make_shared<DUVOBookshelfViewController>();
        nav = DUVOBaseNavCtrl::make(shelf);
        tabs = std::make_shared<ui::TabBarController>();
        nav->tabBarItem().setTitle("书架");
        tabs->setViewControllers({ nav });
        window.setRootViewController(tabs);
    }
    void dropShelf()
    {
        tabs.reset();
        nav.reset();
        shelf.reset();
    }

    std::shared_ptr<DUVOBookshelfViewController> shelf;
    std::shared_ptr<DUVOBaseNavCtrl> nav;
    std::shared_ptr<ui::TabBarController> tabs;
};
