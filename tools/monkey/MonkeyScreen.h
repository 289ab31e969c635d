// A screen the monkey can be kept on: how to bring the app (or the view
// layer's gallery) to it, and what to do after each event so the run stays
// there. Every screen of the app has one; tools/monkey/README.md says how to
// add a new screen as it lands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace monkey {

class Stage;

struct MonkeyScreen {
    // The name `--screen NAME` takes: lower case, words joined by "-".
    std::string name;
    // One line for `--list`.
    std::string what;
    // Brings the stage to the screen; the error, or nothing when it is on show.
    std::function<std::optional<std::string>(Stage&)> open;
    // True while the run is on the screen (or on what it opened itself, such
    // as a sheet or an alert). After a while away the stage goes back home and
    // opens the screen again.
    std::function<bool(Stage&)> isShown;
    // What must hold after every event; false ends the run as failed. Empty
    // when there is nothing to check beyond "no crash, no sanitizer report".
    std::function<bool(Stage&)> holds;
};

// Every screen, in the order a left-alone run visits them.
const std::vector<MonkeyScreen>& screens();
const MonkeyScreen* findScreen(const std::string& name);

// The screens of each folder, added to `all` (one function per file).
void addGalleryScreens(std::vector<MonkeyScreen>& all);
void addShelfScreens(std::vector<MonkeyScreen>& all);
void addReaderScreens(std::vector<MonkeyScreen>& all);
void addStoreScreens(std::vector<MonkeyScreen>& all);
void addPurchaseScreens(std::vector<MonkeyScreen>& all);
void addWifiScreens(std::vector<MonkeyScreen>& all);
void addRechargeScreens(std::vector<MonkeyScreen>& all);

} // namespace monkey
