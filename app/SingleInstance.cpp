#include "app/SingleInstance.h"

#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileKeychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* kLibraryFolder = "Library";
constexpr const char* kDocumentsFolder = "Documents";

// The socket's address in `folder`: its path, or, when that is longer than an
// address holds, the same file reached through the folder's descriptor.
class SocketAddress {
public:
    explicit SocketAddress(const std::filesystem::path& folder)
    {
        std::string path = (folder / SingleInstance::kSocketName).string();
        if (path.size() >= sizeof m_address.sun_path) {
            m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (m_folder < 0)
                return;
            path = "/proc/self/fd/" + std::to_string(m_folder) + "/" + SingleInstance::kSocketName;
        }
        if (path.size() >= sizeof m_address.sun_path)
            return;
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, path.c_str(), path.size() + 1);
        m_valid = true;
    }
    ~SocketAddress()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool valid() const { return m_valid; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t size() const { return sizeof m_address; }

private:
    sockaddr_un m_address {};
    int m_folder = -1;
    bool m_valid = false;
};

// A launcher's startup id: printable characters without spaces, of a sane length.
bool plainStartupId(const char* bytes, std::size_t length)
{
    return length <= SingleInstance::kMaxStartupIdLength
        && std::all_of(bytes, bytes + length, [](char c) { return c > ' ' && c < 0x7f; });
}

// Whether a file can be written in `folder`, tried with a file that has no
// name and so leaves nothing behind: 0, or the system's error. A byte is
// written, so a full disk (or a file size limit of nothing) is found too.
int folderWriteError(const std::filesystem::path& folder)
{
    const int probe
        = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, foundation::PrivateFiles::kFileMode);
    // A file system without nameless files cannot be asked this way; its
    // writes still fail, and say so, where they happen.
    if (probe < 0)
        return errno == EOPNOTSUPP ? 0 : errno;
    ssize_t written;
    do
        written = ::write(probe, "", 1);
    while (written < 0 && errno == EINTR);
    const int error = written < 0 ? errno : 0;
    ::close(probe);
    return error;
}

// The files the app reads whole and replaces (the defaults, the keychain,
// the settings), relative to the home.
std::vector<std::filesystem::path> readFiles()
{
    const std::filesystem::path library = kLibraryFolder;
    return { library / foundation::UserDefaults::kFolderName / foundation::UserDefaults::kFileName,
        library / foundation::FileKeychain::kFileName, library / foundation::Settings::kFileName };
}

// The store's file and SQLite's files beside it, written in place.
std::vector<std::filesystem::path> storeFiles()
{
    const std::string store
        = (std::filesystem::path(kDocumentsFolder) / RCCoreDataManager::kStoreFileName).string();
    return { store, store + "-wal", store + "-shm" };
}

} // namespace

SingleInstance::SingleInstance(const std::filesystem::path& home)
    : m_library(home / kLibraryFolder)
{
    if (!homeCanBeKept(home))
        return;
    // Making the home is the first write into it, and only the folders a
    // first start lacks: a home that is open has them.
    for (const auto& folder : { home, m_library }) {
        if (!foundation::PrivateFiles::makeFolders(folder)) {
            refuse(Problem::Kind::CannotMake, folder, errno);
            return;
        }
    }
    const auto documents = home / kDocumentsFolder;
    if (!takeLock())
        return;
    if (!foundation::PrivateFiles::makeFolders(documents)) {
        refuse(Problem::Kind::CannotMake, documents, errno);
        return;
    }
    m_claim = Claim::Ours;
    // Under the lock nobody else uses the socket: one a crash left goes.
    const auto path = m_library / kSocketName;
    ::unlink(path.c_str());
    SocketAddress address(m_library);
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0 || !address.valid() || ::bind(m_socket, address.get(), address.size()) != 0
        || ::chmod(path.c_str(), foundation::PrivateFiles::kFileMode) != 0) {
        foundation::Log::warning("SingleInstance: the home's socket cannot be made; a second start on "
                                 "this home will only say that the app is open");
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
        ::unlink(path.c_str());
    }
}

// The home is ours to keep only if what the app keeps there can be read and
// what it writes can land; a file it cannot read is never taken for one that
// is not there. Seen before anything is made and before the lock is tried, so
// a start that finds it so leaves the home as it was and never holds the
// lock, and one beside it is not told that the app is open.
bool SingleInstance::homeCanBeKept(const std::filesystem::path& home)
{
    const auto documents = home / kDocumentsFolder;
    const auto preferences = m_library / foundation::UserDefaults::kFolderName;
    for (const auto& folder : { home, m_library, documents, preferences }) {
        struct stat info { };
        if (::stat(folder.c_str(), &info) != 0) {
            if (errno == ENOENT)
                continue;
            refuse(Problem::Kind::CannotMake, folder, errno);
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            refuse(Problem::Kind::NotAFolder, folder, 0);
            return false;
        }
        if (folder == home)
            continue; // the folders in it are what the app writes into
        if (const int error = folderWriteError(folder)) {
            refuse(Problem::Kind::CannotWrite, folder, error);
            return false;
        }
    }
    // Whether `file` is there to check: missing is fine; anything but a
    // plain file, or one that cannot be looked at, is refused.
    enum class Found { Missing, PlainFile, Refused };
    auto find = [this](const std::filesystem::path& file, bool followLinks) {
        struct stat info { };
        if ((followLinks ? ::stat(file.c_str(), &info) : ::lstat(file.c_str(), &info)) != 0) {
            if (errno == ENOENT)
                return Found::Missing;
            refuse(Problem::Kind::CannotRead, file, errno);
            return Found::Refused;
        }
        if (!S_ISREG(info.st_mode)) {
            refuse(Problem::Kind::NotAFile, file, 0);
            return Found::Refused;
        }
        return Found::PlainFile;
    };
    for (const auto& name : readFiles()) {
        const auto file = home / name;
        if (const Found found = find(file, true); found != Found::PlainFile) {
            if (found == Found::Refused)
                return false;
            continue;
        }
        const auto contents = foundation::AtomicFile::readContents(file);
        if (contents.state == foundation::AtomicFile::Contents::State::Unreadable) {
            refuse(Problem::Kind::CannotRead, file, contents.error);
            return false;
        }
    }
    // SQLite opens them without following links, for reading and writing.
    for (const auto& name : storeFiles()) {
        const auto file = home / name;
        if (const Found found = find(file, false); found != Found::PlainFile) {
            if (found == Found::Refused)
                return false;
            continue;
        }
        for (const int mode : { O_RDONLY, O_RDWR }) {
            const int fd = ::open(file.c_str(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                refuse(mode == O_RDONLY ? Problem::Kind::CannotRead : Problem::Kind::CannotWriteFile, file,
                    errno);
                return false;
            }
            ::close(fd);
        }
    }
    return true;
}

// The lock is a plain file of the home's own: a link is never followed and
// a folder, a link or anything else standing at its path is refused, so
// nothing there can stand in for the lock or make a start run without one.
bool SingleInstance::takeLock()
{
    const auto path = m_library / (std::string(kLockName) + ".lock");
    m_lock = foundation::PrivateFiles::createFile(path);
    if (m_lock < 0 && (errno == EACCES || errno == EROFS)) {
        refuse(Problem::Kind::CannotWrite, m_library, errno);
        return false;
    }
    if (m_lock < 0 && errno == EEXIST) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            refuse(Problem::Kind::NotAFile, path, 0);
            return false;
        }
        m_lock = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    if (m_lock < 0) {
        refuse(errno == ELOOP ? Problem::Kind::NotAFile : Problem::Kind::CannotLock, path, errno);
        return false;
    }
    struct stat opened { };
    if (::fstat(m_lock, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        refuse(Problem::Kind::NotAFile, path, 0);
        return false;
    }
    while (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            ::close(m_lock);
            m_lock = -1;
            m_claim = Claim::Taken;
        } else {
            refuse(Problem::Kind::CannotLock, path, errno);
        }
        return false;
    }
    return true;
}

// The lock is let go at once: a start that also finds the home unusable
// says so itself rather than that the app is open.
void SingleInstance::refuse(Problem::Kind kind, const std::filesystem::path& path, int error)
{
    giveUp({ kind, path, error, {} });
}

void SingleInstance::giveUp(Problem problem)
{
    if (m_source)
        g_source_remove(m_source);
    m_source = 0;
    if (m_quietTimer)
        foundation::RunLoop::removeTimer(m_quietTimer);
    m_quietTimer = 0;
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink((m_library / kSocketName).c_str());
    }
    m_socket = -1;
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    m_claim = Claim::Unavailable;
    m_problem = std::move(problem);
}

SingleInstance::~SingleInstance()
{
    if (m_source)
        g_source_remove(m_source);
    if (m_quietTimer)
        foundation::RunLoop::removeTimer(m_quietTimer);
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink((m_library / kSocketName).c_str());
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

void SingleInstance::listen(std::function<void(const std::string& startupId)> raise)
{
    m_raise = std::move(raise);
    if (m_socket < 0 || m_source || m_quietTimer)
        return;
    m_source = g_unix_fd_add(m_socket, G_IO_IN, foundation::GuardedCallback<requestsArrived>::call, this);
}

// A raise costs the window a trip to the X server and may take the focus,
// so requests that keep coming are answered once per quiet period: the
// socket is not watched for a while after each raise, and what arrived
// meanwhile waits in its queue (senders find it full and count their
// request as handed over) to be read, and raised for, once when it ends.
gboolean SingleInstance::requestsArrived(gint, GIOCondition, gpointer data)
{
    auto* self = static_cast<SingleInstance*>(data);
    self->readRequests();
    self->m_source = 0;
    // The destructor removes the timer, so it never outlives `self`.
    self->m_quietTimer = foundation::RunLoop::addTimer(foundation::RunLoop::now() + kQuietSeconds, 0, [self] {
        self->m_quietTimer = 0;
        self->listen(std::move(self->m_raise));
    });
    return G_SOURCE_REMOVE;
}

void SingleInstance::readRequests()
{
    char request[kMaxStartupIdLength + 1];
    bool any = false;
    std::string startupId;
    for (int read = 0; read < kMaxRequestsPerWake;) {
        const ssize_t length = ::recv(m_socket, request, sizeof request, MSG_DONTWAIT | MSG_TRUNC);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            break; // none left
        }
        ++read;
        any = true;
        const auto size = static_cast<std::size_t>(length);
        // Any request raises the window; only a plain id is passed on, the
        // newest one, as the launcher's latest token is the one it honours.
        if (size > 0 && size < sizeof request && plainStartupId(request, size))
            startupId.assign(request, size);
    }
    if (any && m_raise)
        m_raise(startupId);
}

bool SingleInstance::askToRaise(const std::filesystem::path& home, const std::string& startupId)
{
    SocketAddress address(home / kLibraryFolder);
    if (!address.valid())
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const std::string request = plainStartupId(startupId.data(), startupId.size()) ? startupId : "";
    ssize_t sent;
    do
        sent = ::sendto(
            fd, request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL, address.get(), address.size());
    while (sent < 0 && errno == EINTR);
    // A full queue: the open app has requests of the same kind still to read.
    const bool handedOver = sent >= 0 || errno == EAGAIN;
    ::close(fd);
    return handedOver;
}

std::string SingleInstance::launcherStartupId()
{
    for (const char* name : { "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN" }) {
        if (const char* id = std::getenv(name); id && *id)
            return id;
    }
    return {};
}
