#include "platform/foundation/AppHome.h"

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

    HomeState& home()
    {
        static HomeState state;
        return state;
    }

    // Makes one folder 0700 when it is missing; an existing folder keeps its
    // mode, since it may be shared (a home given as /tmp keeps its sticky bit).
    bool makeFolder(const std::filesystem::path& path)
    {
        if (::mkdir(path.c_str(), 0700) == 0)
            return ::chmod(path.c_str(), 0700) == 0; // the umask may have taken bits away
        std::error_code error;
        return errno == EEXIST && std::filesystem::is_directory(path, error);
    }

} // namespace

bool AppHome::makePrivateFolders(const std::filesystem::path& path)
{
    std::error_code error;
    if (path.empty() || std::filesystem::is_directory(path, error))
        return true;
    if (path.has_parent_path() && path.parent_path() != path && !makePrivateFolders(path.parent_path()))
        return false;
    return makeFolder(path);
}

std::filesystem::path AppHome::defaultRoot()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "reader-app";
    if (const char* user = std::getenv("HOME"); user && *user)
        return std::filesystem::path(user) / ".local" / "share" / "reader-app";
    return std::filesystem::temp_directory_path() / "reader-app";
}

void AppHome::configure(int argc, char** argv)
{
    std::filesystem::path chosen;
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
    setRoot(chosen);
}

void AppHome::setRoot(const std::filesystem::path& root)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(root, error);
    if (error)
        absolute = root;
    // The folders above the home are the user's: made with the usual mode
    // when missing, never changed.
    if (absolute.has_parent_path())
        std::filesystem::create_directories(absolute.parent_path(), error);
    makePrivateFolders(absolute);
    makePrivateFolders(absolute / "Documents");
    makePrivateFolders(absolute / "Library");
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
