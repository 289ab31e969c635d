// The Wi-Fi transfer page, serving its upload page on loopback.
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"
#include "wifitransfer/DUVOWifiTransferVCtrl.h"

namespace monkey {

// The page is pushed straight onto the shelf's stack, so opening it does not depend on any taps
// getting through the add sheet.
void addWifiScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "wifi",
        "the Wi-Fi transfer page of the add sheet, its server running on loopback",
        [](Stage& stage) -> std::optional<std::string> {
            // A page already on top is kept, so coming back to the screen does not stack a second
            // one.
            if (std::dynamic_pointer_cast<DUVOWifiTransferVCtrl>(stage.topOfTab(Stage::kShelfTab)))
                return std::nullopt;
            // Showing the tab first clears the stack to its first page, so the push lands directly
            // on the shelf.
            if (auto failure = stage.showTab(Stage::kShelfTab))
                return failure;
            stage.tabNavigation(Stage::kShelfTab)
                ->pushViewController(std::make_shared<DUVOWifiTransferVCtrl>(), true);
            stage.settle(1);
            return std::nullopt;
        },
        [](Stage& stage) {
            // Looks only at the top of the shelf's stack, so something presented over the page
            // still counts as being on the screen.
            return std::dynamic_pointer_cast<DUVOWifiTransferVCtrl>(stage.topOfTab(Stage::kShelfTab))
                != nullptr;
        },
        nullptr,
    });
}

MONKEY_SCREENS(addWifiScreens);

} // namespace monkey
