#include "app/SingleInstance.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"

#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* kLibraryFolder = "Library";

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

gboolean requestArrived(gint, GIOCondition, gpointer self)
{
    static_cast<SingleInstance*>(self)->readRequests();
    return G_SOURCE_CONTINUE;
}

// A launcher's startup id: printable characters without spaces, of a sane length.
bool plainStartupId(const char* bytes, std::size_t length)
{
    return length <= SingleInstance::kMaxStartupIdLength
        && std::all_of(bytes, bytes + length, [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

SingleInstance::SingleInstance(const std::filesystem::path& home)
    : m_library(home / kLibraryFolder)
{
    // Making the home is the first write into it, and only the folders a
    // first start lacks: a home that is open has them.
    if (!foundation::PrivateFiles::makeFolders(m_library))
        return;
    m_lock = std::make_unique<foundation::AtomicFile::Lock>(
        m_library / kLockName, foundation::AtomicFile::Lock::Mode::Try);
    if (!m_lock->held()) {
        m_claim = m_lock->heldElsewhere() ? Claim::Taken : Claim::Unavailable;
        m_lock.reset();
        if (m_claim == Claim::Unavailable)
            foundation::Log::warning("SingleInstance: the home's lock cannot be made; another start on "
                                     "this home is not kept out");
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

SingleInstance::~SingleInstance()
{
    if (m_source)
        g_source_remove(m_source);
    if (m_socket >= 0) {
        ::close(m_socket);
        ::unlink((m_library / kSocketName).c_str());
    }
}

void SingleInstance::listen(std::function<void(const std::string& startupId)> raise)
{
    m_raise = std::move(raise);
    if (m_socket < 0 || m_source)
        return;
    m_source = g_unix_fd_add(m_socket, G_IO_IN, foundation::GuardedCallback<requestArrived>::call, this);
}

void SingleInstance::readRequests()
{
    char request[kMaxStartupIdLength + 1];
    for (;;) {
        const ssize_t length = ::recv(m_socket, request, sizeof request, MSG_DONTWAIT | MSG_TRUNC);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return; // none left
        }
        const auto size = static_cast<std::size_t>(length);
        // Any request raises the window; only a plain id is passed on.
        std::string startupId;
        if (size < sizeof request && plainStartupId(request, size))
            startupId.assign(request, size);
        if (m_raise)
            m_raise(startupId);
    }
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
