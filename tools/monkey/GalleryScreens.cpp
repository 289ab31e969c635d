// The view layer's own gallery: no app, only the platform's parts.
#include "tools/monkey/Gallery.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include "platform/ui/Application.h"

#include <tuple>

namespace monkey {

// Adds the plain gallery first, then one screen for each tuple in the loop below. The two kinds
// differ in reuse: a held Gallery is kept, while a SpareViewsGallery is made anew once its
// navigation is no longer the key window's root.
void addGalleryScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "gallery",
        "the view layer's gallery: tabs, a stack over a long table, alerts, sheets, controls",
        [](Stage& stage) -> std::optional<std::string> {
            // A second open finds the Gallery already held and leaves it with whatever state the
            // run gave it.
            if (!stage.held<Gallery>())
                stage.hold(std::make_shared<Gallery>(stage.galleryRows));
            return std::nullopt;
        },
        [](Stage&) { return true; },
        [](Stage& stage) {
            // Counts on open having run, since it leaves a Gallery held. The stack must keep at
            // least one controller, and section 0 may shrink but not grow past the row count the
            // stage gave.
            auto gallery = stage.held<Gallery>();
            return !gallery->navigation()->viewControllers().empty()
                && gallery->table()->numberOfRows(0) <= stage.galleryRows;
        },
    });
    // The shell's spare views: each page built again when the run comes back.
    for (auto [name, what, page] : {
             std::tuple { "gallery-refresh",
                 "the pull-to-refresh header and footer over a list, loads on the clock",
                 SpareViewsGallery::Page::Refresh },
             std::tuple { "gallery-address-bar",
                 "an address field with the keyboard bar, a tab bar with red dots",
                 SpareViewsGallery::Page::AddressBar },
         }) {
        // The lambda outlives the loop turn, so it takes its own copy of the page.
        all.push_back({
            name,
            what,
            [page = page](Stage& stage) -> std::optional<std::string> {
                auto shown = stage.held<SpareViewsGallery>();
                auto window = ui::Application::shared().keyWindow();
                // Any one of three things calls for a new gallery: none held, no key window, or
                // another root in that window.
                if (!shown || !window || window->rootViewController() != shown->navigation())
                    stage.hold(std::make_shared<SpareViewsGallery>(page));
                return std::nullopt;
            },
            [](Stage& stage) {
                auto shown = stage.held<SpareViewsGallery>();
                auto window = ui::Application::shared().keyWindow();
                return shown && window && window->rootViewController() == shown->navigation();
            },
            [](Stage& stage) {
                // The list never holds more than its pages of more.
                auto shown = stage.held<SpareViewsGallery>();
                // The limit is 80 rows: 80 passes and 81 ends the run as failed. With no gallery
                // held there is nothing to count, so the check passes.
                return !shown || shown->rows() <= 20 * 4;
            },
        });
    }
}

MONKEY_SCREENS(addGalleryScreens);

} // namespace monkey
