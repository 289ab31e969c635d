// SingleInstance keeps one app per home. The process that claims a home holds
// an exclusive lock on Library/reader.lock for as long as it lives (the kernel
// lets it go when the process ends, however it ends) and takes requests on
// the datagram socket Library/reader.socket. A second start on the home
// finds the lock held, sends the holder a request to bring its window
// forward and ends before anything is written into the home. The lock is
// tried, never waited for, so a start never hangs on a busy first process.
#pragma once

#include "platform/foundation/AtomicFile.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class SingleInstance {
public:
    static constexpr const char* kLockName = "reader"; // the lock file is "reader.lock"
    static constexpr const char* kSocketName = "reader.socket";
    static constexpr std::size_t kMaxStartupIdLength = 200;

    enum class Claim {
        Ours, // this process has the home
        Taken, // another process has it open
        Unavailable, // the lock cannot be made (a home that cannot be written): no claim
    };

    // Makes the home and its Library folder where they are missing (0700),
    // then tries the lock; on Ours, binds the socket at once, so requests
    // sent from then on wait for listen().
    explicit SingleInstance(const std::filesystem::path& home);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Claim claim() const { return m_claim; }
    // On the main loop from now on: `raise(startupId)` for each request, with
    // the launcher's startup id of the second start (empty when it had none).
    void listen(std::function<void(const std::string& startupId)> raise);
    // Asks the process that holds `home` to raise its window; false when the
    // request could not be handed over (no one takes requests there).
    static bool askToRaise(const std::filesystem::path& home, const std::string& startupId);
    // The id the launcher gave this start, for the window it shows.
    static std::string launcherStartupId();
    // Hands every request waiting on the socket to `raise` (the main loop's
    // watch calls it).
    void readRequests();

private:
    std::filesystem::path m_library;
    std::unique_ptr<foundation::AtomicFile::Lock> m_lock;
    Claim m_claim = Claim::Unavailable;
    int m_socket = -1;
    unsigned m_source = 0;
    std::function<void(const std::string&)> m_raise;
};
