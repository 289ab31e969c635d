#include "platform/foundation/PrivateFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

    // Makes one folder 0700 when it is missing; an existing folder keeps its mode.
    bool makeFolder(const std::filesystem::path& path)
    {
        if (::mkdir(path.c_str(), PrivateFiles::kFolderMode) == 0)
            return ::chmod(path.c_str(), PrivateFiles::kFolderMode) == 0; // the umask may have taken bits
        std::error_code error;
        return errno == EEXIST && std::filesystem::is_directory(path, error);
    }

} // namespace

bool PrivateFiles::makeFolders(const std::filesystem::path& path)
{
    std::error_code error;
    if (path.empty() || std::filesystem::is_directory(path, error))
        return true;
    if (path.has_parent_path() && path.parent_path() != path && !makeFolders(path.parent_path()))
        return false;
    return makeFolder(path);
}

int PrivateFiles::createFile(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return -1;
    // The umask can only have narrowed the mode; the owner still needs both bits.
    if (::fchmod(fd, kFileMode) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

bool PrivateFiles::writeAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace foundation
