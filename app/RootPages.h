// The pages and calls of the neighbouring screens that the app's root opens:
// the four tab pages, the side menu, the advertisement web page, the recharge
// and novice-award pages, the shelf's first load and the reading history's
// sync. All of them go through this one file, so a screen that lands is
// wired in here and nowhere else.
#pragma once

#include "platform/ui/SideMenuController.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class RootPages {
public:
    // Starts the reader's download manager and purchase sheets and joins the
    // screens' links to the root: the push router's reading flag, the side
    // menu's swipe, the detail page, the daily hot words. `sideMenu` answers
    // the container once it exists.
    static void connect(std::function<std::shared_ptr<ui::SideMenuController>()> sideMenu);

    static std::shared_ptr<ui::ViewController> makeBookshelf();
    static std::shared_ptr<ui::ViewController> makeBookStore();
    static std::shared_ptr<ui::ViewController> makeBookCategory();
    static std::shared_ptr<ui::ViewController> makeBookRanking();
    // The shelf's first load (after the intro's choice, or at once).
    static void initBookShelfData(ui::ViewController& shelf);
    // A store, category or ranking page loads its page again; after a login,
    // the page a login of that tab asked for, when there is one.
    static void reloadWebView(ui::ViewController& page, bool afterLogin = false);

    static std::shared_ptr<ui::ViewController> makeLeftSideMenu();
    // Fills the side menu's links to the pages of other folders.
    static void connectSideMenu();
    // The side menu opens the feedback page.
    static void gotoFeedbackAction(ui::ViewController& leftMenu);

    // The activity and advertisement web page; `withBridge` only for the
    // book service's own hosts.
    static std::shared_ptr<ui::ViewController> makeAdWebPage();
    static void loadWebView(ui::ViewController& page, const std::string& link, bool withBridge);

    static std::shared_ptr<ui::ViewController> makeRechargePage();
    static bool isRechargePage(const ui::ViewController& page);
    static std::shared_ptr<ui::ViewController> makeNoviceAwardPage();

    // The reading position is recorded as the app leaves the foreground.
    static void syncRecentReadRecord();
    // The names of the open book and chapter, for crash reports.
    static std::string currentBookName();
    static std::string currentChapterName();
};
