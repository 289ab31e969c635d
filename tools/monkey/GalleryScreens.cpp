// The view layer's own gallery: no app, only the platform's parts.
#include "tools/monkey/Gallery.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

void addGalleryScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "gallery",
        "the view layer's gallery: tabs, a stack over a long table, alerts, sheets, controls",
        [](Stage& stage) -> std::optional<std::string> {
            if (!stage.held<Gallery>())
                stage.hold(std::make_shared<Gallery>(stage.galleryRows));
            return std::nullopt;
        },
        [](Stage&) { return true; },
        [](Stage& stage) {
            auto gallery = stage.held<Gallery>();
            return !gallery->navigation()->viewControllers().empty()
                && gallery->table()->numberOfRows(0) <= stage.galleryRows;
        },
    });
}

MONKEY_SCREENS(addGalleryScreens);

} // namespace monkey
