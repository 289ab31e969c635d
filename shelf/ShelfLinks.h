// ShelfLinks is how the shelf reaches the parts of the app that sit above or
// beside it: the reading screen it opens, the side-menu container, the login
// bridge, adding a cloud book to the device and the book detail page. The app
// (or a test) fills them in at start; an empty link does nothing, and the
// shelf keeps working without the part behind it.
#pragma once

#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class ShelfLinks {
public:
    static ShelfLinks& shared();

    // The reading screen, made for a push from the shelf.
    std::function<std::shared_ptr<ui::ViewController>()> makeReader;
    // True for a reading screen made by makeReader.
    std::function<bool(const ui::ViewController&)> isReader;
    // Called once the opening has ended and the current book is set.
    std::function<void(ui::ViewController& reader)> readerTransitionFinished;

    // The side-menu container: whether the menu has news, opening the left
    // menu, and its pan gesture (on or off, edge-only or anywhere).
    std::function<bool()> isAnyReminder;
    std::function<void()> presentLeftMenu;
    std::function<void(bool enabled, bool edgeOnly)> setSideMenuPan;

    // Asks for a real account when needed; the block gets YES after a login.
    std::function<void(std::function<void(bool)> completion)> loginOrRegister;

    // Adds a cloud-shelf book (type 0 novel, 1 printed) to the device's shelf.
    std::function<void(const std::string& bookId, long bookType)> importCloudBook;

    // The book detail page for a url id.
    std::function<std::shared_ptr<ui::ViewController>(long urlId)> makeDetailPage;

    // Leaves every link empty (tests).
    void reset() { *this = ShelfLinks(); }
    // The links to the reading screen, the login bridge and the download
    // manager, which the shelf starts with; the side menu and the detail page
    // are the app's to fill in.
    static ShelfLinks defaults();
};
