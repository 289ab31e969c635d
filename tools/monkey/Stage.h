// Stage is where the monkey runs the app's screens: a fresh home of its own,
// the three stand-in services in-process with the app's settings pointed at
// them, the headless host on the manual clock, and the app itself, launched
// as the program launches it the first time a screen asks for it. Screens
// reach their page through its helpers, the way a user would: tabs, the
// shelf's books, the reading screen's menus.
#pragma once

#include "platform/host/HeadlessHost.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"
#include "storepages/WebPageFrame.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

class AppDelegate;
class DUVOBaseNavCtrl;
class DUVOBookshelfViewController;
class DUVOFolivo;
class RCBookViewController;

namespace monkey {

class Stage {
public:
    static constexpr int kShelfTab = 0;
    static constexpr int kStoreTab = 1;
    static constexpr int kCategoryTab = 2;
    static constexpr int kRankingTab = 3;
    // The reader's page-turn styles.
    static constexpr int kCurl = 0;
    static constexpr int kScroll = 1;
    static constexpr int kNoAnimation = 2;

    explicit Stage(host::HeadlessHost& host);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    host::HeadlessHost& host() { return m_host; }
    const std::filesystem::path& home() const { return m_home; }

    // Launches the app once, past the intro, and waits for its tabs; the error otherwise.
    std::optional<std::string> launchApp();
    std::shared_ptr<AppDelegate> app() const;
    std::shared_ptr<RCBookViewController> tabs() const;
    std::shared_ptr<DUVOBaseNavCtrl> tabNavigation(int tab) const;
    std::shared_ptr<DUVOBookshelfViewController> shelf() const;

    // Every presented page and sheet dismissed and the side menu closed, at once.
    void dismissEverything();
    // The tab shown with nothing over it and its stack back at its first page.
    std::optional<std::string> showTab(int tab);
    // The top page of a tab's stack.
    std::shared_ptr<ui::ViewController> topOfTab(int tab) const;
    // The shelf tab shown at its first page, `push` run on its stack and the
    // pushed page settled; why not, otherwise.
    std::optional<std::string> pushOnShelf(const std::function<void(ui::NavigationController&)>& push);

    // The book on the reading screen in the page-turn style given (0 curl,
    // 1 scroll, 2 none), opened from the shelf by a tap on its title; a book
    // not on the shelf is added to it first. Opening the book already open in
    // that style only takes away what lies over it.
    std::optional<std::string> openBook(const std::string& bookId, unsigned bookType, int pageMode);
    // A presented page as a `Page`, also when it came as a sheet (inside the
    // sheet presenter's container).
    template <class Page>
    static std::shared_ptr<Page> shownAs(const std::shared_ptr<ui::ViewController>& presented)
    {
        if (!presented)
            return nullptr;
        if (auto page = std::dynamic_pointer_cast<Page>(presented))
            return page;
        for (const auto& child : presented->childViewControllers())
            if (auto page = std::dynamic_pointer_cast<Page>(child))
                return page;
        return nullptr;
    }

    // The page's class, for failures: "nothing" when there is none.
    static std::string describe(const std::shared_ptr<ui::ViewController>& page);

    // A shop as on the first day: the book off the device and the book
    // stand-in started again without its record of balances and purchases
    // (a run may have bought everything there was to buy).
    std::optional<std::string> reopenShop(const std::string& bookId);

    // The reading screen left by its back button, when it is open.
    void closeBook();

    // The reading screen, while it is the top page of the shelf's stack.
    std::shared_ptr<DUVOFolivo> reader() const;

    // Turns the run loop (real time, for the stand-ins' replies), moving the
    // clock a little each turn, until `done` or `seconds` pass.
    bool waitFor(const std::function<bool()>& done, double seconds = 30);
    // Moves the clock on so animations and toasts end.
    void settle(double seconds = 1);
    // Until the engine has painted something other than one flat colour: a
    // page counts as loaded before its first paint reaches the view, and a
    // run started then taps a blank page. False when `seconds` pass.
    bool waitForPaint(const web::WebView& view, double seconds = 30);
    // Until the page's web view has finished loading a page with a title;
    // false when `seconds` pass.
    bool waitForTitledPage(const WebPageFrame& page, double seconds = 30);

    // Three events in four land on `view` while it is on screen (a sheet that
    // a tap beside it closes, say); set by a screen's `open`, forgotten when
    // the view goes.
    void aimAt(const std::shared_ptr<ui::View>& view) { m_aim = view; }
    // The aimed-at view's place in the window, while it is on screen.
    std::optional<ui::Rect> aim() const;

    // Keeps what a screen made alive for the run (the gallery, say).
    template <class T> void hold(std::shared_ptr<T> thing)
    {
        m_held = std::move(thing);
        m_heldType = &typeid(T);
    }
    template <class T> std::shared_ptr<T> held() const
    {
        return m_heldType == &typeid(T) ? std::static_pointer_cast<T>(m_held) : nullptr;
    }

    // Rows of the gallery's long table.
    int galleryRows = 5000;

private:
    void startServices();
    std::optional<std::string> startBookService();
    void stopServices();
    std::optional<std::string> addToShelf(const std::string& bookId, unsigned bookType);

    host::HeadlessHost& m_host;
    std::filesystem::path m_home;
    struct Services;
    std::unique_ptr<Services> m_services;
    bool m_launched = false;
    std::weak_ptr<DUVOFolivo> m_reader;
    std::string m_readerBook;
    int m_readerMode = -1;
    std::weak_ptr<ui::View> m_aim;
    std::shared_ptr<void> m_held;
    const std::type_info* m_heldType = nullptr;
};

} // namespace monkey
