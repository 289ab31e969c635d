/*
 * Picks the folder that holds the app's data and hands out paths inside it. The current root and a
 * change counter sit in one process-wide state behind a mutex: setRoot writes both together, and
 * the readers copy them out under the same lock. Whoever asks for a folder before setRoot has run
 * gets the default root installed on the spot, so a root from chosenRoot takes effect only once it
 * is passed to setRoot.
 */
#include "platform/foundation/AppHome.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

namespace foundation {

namespace {

    struct HomeState {
        std::mutex mutex;
        std::filesystem::path root;
        unsigned long long generation = 0;
    };

    // Built on the first call, which C++ makes thread-safe, so there is no initialisation order to
    // mind.
    HomeState& home()
    {
        static HomeState state;
        return state;
    }

} // namespace

std::filesystem::path AppHome::defaultRoot()
{
    // A variable that is set but empty counts as unset, here and in chosenRoot.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "reader-app";
    if (const char* user = std::getenv("HOME"); user && *user)
        return std::filesystem::path(user) / ".local" / "share" / "reader-app";
    return std::filesystem::temp_directory_path() / "reader-app";
}

std::filesystem::path AppHome::chosenRoot(int argc, char** argv)
{
    std::filesystem::path chosen;
    // The last option wins because the loop runs to the end: "--home a --home=b" gives b. A
    // closing "--home" with no value is passed over, and "--home=" empties the choice, so the
    // environment is asked next.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--home" && i + 1 < argc)
            chosen = argv[++i];
        else if (arg.starts_with("--home="))
            chosen = std::string(arg.substr(7));
    }
    if (chosen.empty()) {
        if (const char* env = std::getenv(kHomeEnvironment); env && *env)
            chosen = env;
    }
    if (chosen.empty())
        chosen = defaultRoot();
    return chosen;
}

void AppHome::setRoot(const std::filesystem::path& root)
{
    // An absolute path keeps the home in place if the working directory changes later. If it
    // cannot be worked out, the path is used as given.
    std::error_code error;
    auto absolute = std::filesystem::absolute(root, error);
    if (error)
        absolute = root;
    // Folders above the home that exist are the user's and keep their mode;
    // the ones the app has to make are as private as the home.
    if (!PrivateFiles::makeFolders(absolute / "Documents")
        || !PrivateFiles::makeFolders(absolute / "Library"))
        Log::error("AppHome: cannot make the home folders under " + absolute.string());
    // The lock is taken only after the disk work, and the root is set even when the folders could
    // not be made.
    auto& state = home();
    std::lock_guard lock(state.mutex);
    state.root = absolute;
    ++state.generation;
}

std::filesystem::path AppHome::root()
{
    auto& state = home();
    {
        std::lock_guard lock(state.mutex);
        if (!state.root.empty())
            return state.root;
    }
    // The lock above must be released first: setRoot takes the same mutex, which is not recursive.
    // Two threads arriving here together both set the same default, and the generation then rises
    // twice.
    setRoot(defaultRoot());
    std::lock_guard lock(state.mutex);
    return state.root;
}

std::filesystem::path AppHome::documents() { return root() / "Documents"; }

std::filesystem::path AppHome::library() { return root() / "Library"; }

unsigned long long AppHome::generation()
{
    auto& state = home();
    std::lock_guard lock(state.mutex);
    return state.generation;
}

} // namespace foundation
