/*
 * Replaces and reads whole files, and clears up what interrupted replacements leave behind. A
 * write fills a uniquely named sibling and renames it over the target, while readContents sorts
 * the outcome into read, missing or unreadable. The locked variants wrap the plain ones in an
 * flock: writers share it, and cleaning needs it alone, which keeps cleaning from deleting a
 * sibling that is still being filled.
 */
#include "platform/foundation/AtomicFile.h"

#include "platform/foundation/PrivateFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace foundation {

namespace {

    constexpr std::string_view kTemporarySuffix = ".XXXXXX";

    // `name` followed by what mkstemp puts in place of the X's.
    bool isTemporaryOf(const std::string& candidate, const std::string& name)
    {
        // For "a.json" this accepts "a.json.Ab3xYz" (6 + 7 characters) but not "a.json.lock",
        // which is two short, so the lock file is not swept up with the leftovers.
        if (candidate.size() != name.size() + kTemporarySuffix.size() || !candidate.starts_with(name)
            || candidate[name.size()] != '.')
            return false;
        return std::all_of(candidate.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, candidate.end(),
            [](unsigned char c) { return std::isalnum(c) != 0; });
    }

} // namespace

bool AtomicFile::write(const std::filesystem::path& path, std::string_view bytes, bool durable)
{
    if (!PrivateFiles::makeFolders(path.parent_path()))
        return false;
    // mkstemp makes the file 0600.
    std::string temporary = path.string() + std::string(kTemporarySuffix);
    // mkstemp replaces the X's in the string itself, so from here on it holds the real name that
    // rename and unlink need.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, PrivateFiles::kFileMode) == 0 && PrivateFiles::writeAll(fd, bytes);
    ok = ok && (!durable || ::fsync(fd) == 0);
    // close comes first in the expression so the descriptor is released even after a failure, and
    // an error it reports also stops the rename.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

AtomicFile::Contents AtomicFile::readContents(const std::filesystem::path& path)
{
    Contents contents;
    // Drops the bytes gathered so far, so a read that fails half-way does not pass off a partial
    // file as content.
    auto unreadable = [&](int error) {
        contents.state = Contents::State::Unreadable;
        contents.error = error;
        contents.bytes.clear();
        return contents;
    };
    // Not blocking: a fifo in the file's place must not hold the app up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only ENOENT leaves the state at Missing. Other failures, such as a denied permission, mean a
    // file may well be there.
    if (fd < 0)
        return errno == ENOENT ? contents : unreadable(errno);
    struct stat status { };
    // The type is checked on the open descriptor, so it describes the very file that will be read.
    // A folder has to be caught here because opening one read-only succeeds.
    const int error = ::fstat(fd, &status) != 0 ? errno
        : S_ISDIR(status.st_mode)               ? EISDIR
        : !S_ISREG(status.st_mode)              ? EINVAL
                                                : 0;
    if (error) {
        ::close(fd);
        return unreadable(error);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Saved first, since close may overwrite errno.
            const int failed = errno;
            ::close(fd);
            return unreadable(failed);
        }
        if (got == 0)
            break;
        contents.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    contents.state = Contents::State::Read;
    return contents;
}

std::optional<std::string> AtomicFile::read(const std::filesystem::path& path)
{
    auto contents = readContents(path);
    if (contents.state != Contents::State::Read)
        return std::nullopt;
    return std::move(contents.bytes);
}

std::size_t AtomicFile::removeLeftovers(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    std::error_code failed;
    std::filesystem::directory_iterator folder(path.parent_path(), failed);
    // Names are collected first and deleted after the walk, so the folder does not change under
    // the iterator.
    std::vector<std::filesystem::path> left;
    for (; !failed && folder != std::filesystem::directory_iterator(); folder.increment(failed)) {
        // symlink_status does not follow links, so a link with a matching name is left alone.
        std::error_code ignored;
        if (isTemporaryOf(folder->path().filename().string(), name)
            && folder->symlink_status(ignored).type() == std::filesystem::file_type::regular)
            left.push_back(folder->path());
    }
    std::size_t removed = 0;
    for (const auto& file : left) {
        if (::unlink(file.c_str()) == 0)
            ++removed;
    }
    return removed;
}

AtomicFile::Lock::Lock(const std::filesystem::path& file, Mode mode)
{
    const std::filesystem::path path = file.string() + ".lock";
    if (mode != Mode::Try && !PrivateFiles::makeFolders(path.parent_path()))
        return;
    // The lock file is not deleted after use: a process that recreated it would lock a different
    // file from one still holding the old one. O_NOFOLLOW refuses a symbolic link in its place.
    m_fd = PrivateFiles::createFile(path);
    if (m_fd < 0)
        m_fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int operation = mode == Mode::Write ? LOCK_SH
        : mode == Mode::Exclusive             ? LOCK_EX
                                              : LOCK_EX | LOCK_NB;
    // A signal only restarts the wait. On any other error m_fd becomes -1, which ends the loop and
    // makes held() false; EWOULDBLOCK can come only from the non-blocking Try.
    while (m_fd >= 0 && ::flock(m_fd, operation) != 0) {
        if (errno != EINTR) {
            m_heldElsewhere = errno == EWOULDBLOCK;
            ::close(m_fd);
            m_fd = -1;
        }
    }
}

AtomicFile::Lock::~Lock()
{
    // Closing the descriptor lets go of the flock.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool AtomicFile::writeLocked(const std::filesystem::path& path, std::string_view bytes)
{
    // Held until write has returned, so the rename is covered as well.
    Lock lock(path, Lock::Mode::Write);
    return lock.held() && write(path, bytes);
}

std::size_t AtomicFile::removeLeftoversLocked(const std::filesystem::path& path)
{
    // Zero can mean that nothing was left over or that the lock was not free.
    Lock lock(path, Lock::Mode::Try);
    return lock.held() ? removeLeftovers(path) : 0;
}

} // namespace foundation
