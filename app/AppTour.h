// A scripted tour of the running app for the run command without a display:
// the launch page, the intro's pages and choice (on a first launch), then
// each tab, each saved as a PNG into a folder. Steps run on the run loop's
// clock, so the tour runs the same in a GTK window and headless.
#pragma once

#include <filesystem>
#include <functional>

class AppTour {
public:
    // Starts the tour; `done` runs after the last screenshot (false when a
    // step could not find what it needed).
    static void start(const std::filesystem::path& folder, std::function<void(bool ok)> done);
    // The launch page, taken before the root replaces it.
    static bool shootLaunch(const std::filesystem::path& folder);
};
