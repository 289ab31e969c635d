// PrivateFiles creates the app's files and folders: every folder it makes is
// 0700 and every file 0600, whatever the umask, so nothing the app keeps in its
// home is readable by other users. Only what it creates gets a mode: a folder
// or file that already exists keeps its own (a home given as /tmp keeps its
// sticky bit).
#pragma once

#include <filesystem>
#include <string_view>

namespace foundation {

class PrivateFiles {
public:
    static constexpr unsigned kFolderMode = 0700;
    static constexpr unsigned kFileMode = 0600;

    // Creates the missing folders along `path`, each 0700; false when one
    // could not be made or something other than a folder is in the way.
    [[nodiscard]] static bool makeFolders(const std::filesystem::path& path);
    // Creates a new file (0600) for writing and answers its descriptor, or -1.
    // A file already there is an error, as is a link in its place: callers
    // write new files only (a staging folder, a temporary name).
    [[nodiscard]] static int createFile(const std::filesystem::path& path);
    // Writes every byte to `fd`, retrying short writes; false on an error.
    [[nodiscard]] static bool writeAll(int fd, std::string_view bytes);
};

} // namespace foundation
