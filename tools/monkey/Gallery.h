// Gallery is a small app made of the view layer's parts, for the monkey
// driver, screenshots and benchmarks: a tab bar whose first tab is a
// navigation stack over a table of many rows (a row pushes a detail page with
// a switch, a segmented control and buttons that open an alert, an action
// sheet and a sheet), and a second tab with a grouped settings table.
#pragma once

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace monkey {

class Gallery {
public:
    // Builds the screens in the key window (made when there is none).
    explicit Gallery(int rows = 5000);
    ~Gallery();

    std::shared_ptr<ui::TabBarController> tabs() const { return m_tabs; }
    std::shared_ptr<ui::NavigationController> navigation() const { return m_navigation; }
    std::shared_ptr<ui::TableView> table() const;
    // Row texts, "第N章 ..." for row N.
    static std::string rowTitle(int row);
    // Tab glyphs drawn for the gallery (our own artwork).
    static std::shared_ptr<ui::Image> tabIcon(int kind, bool selected);

    // What the pages did, for tests: "select 3", "alert 确定", "delete 7", ...
    const std::vector<std::string>& log() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<ui::TabBarController> m_tabs;
    std::shared_ptr<ui::NavigationController> m_navigation;
};

// The shell's spare views, which no page of the app uses, each on a page of
// its own in the key window: a list with the pull-to-refresh header and
// footer (a load ends after a second of the clock, the third load of more
// reaches the end, a reload starts over), or an address field with the
// keyboard bar above a five-tab bar whose tabs show and hide their red dots.
class SpareViewsGallery {
public:
    enum class Page { Refresh, AddressBar };
    explicit SpareViewsGallery(Page page);
    ~SpareViewsGallery();

    std::shared_ptr<ui::NavigationController> navigation() const { return m_navigation; }
    // What the page did, for tests: "reload", "more 2", "dot 3 on", ...
    const std::vector<std::string>& log() const;
    // Rows of the refresh page's list (0 on the other page).
    int rows() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<ui::NavigationController> m_navigation;
};

} // namespace monkey
