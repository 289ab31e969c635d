// AppHome is the folder the app keeps everything in: Documents/ (the object
// store, books, uploads) and Library/ (preferences, keychain, settings, logs).
// Folders the app creates are private to the user (0700, PrivateFiles), the
// ones above a home that did not exist yet included; a folder that already
// exists, the home given on the command line included, keeps its mode.
#pragma once

#include <filesystem>

namespace foundation {

class AppHome {
public:
    static constexpr const char* kHomeEnvironment = "READER_HOME";

    // The home the command line picks: "--home DIR" (or "--home=DIR"), else
    // READER_HOME, else a folder under the user's data directory. Nothing is
    // made yet (setRoot does), so the app can first see whether it is open.
    static std::filesystem::path chosenRoot(int argc, char** argv);
    // Makes `root` the home, creating it (and any missing folder above it),
    // Documents/ and Library/ as 0700 where they are missing. A home that
    // cannot be made is logged; the app then finds no files and writes none.
    static void setRoot(const std::filesystem::path& root);

    static std::filesystem::path root();
    static std::filesystem::path documents();
    static std::filesystem::path library();
    // Changes with every setRoot, so caches tied to one home can tell.
    static unsigned long long generation();

    static std::filesystem::path defaultRoot();
};

} // namespace foundation
