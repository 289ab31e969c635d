// SingleInstance keeps one app per home. The process that claims a home holds
// an exclusive lock on Library/reader.lock for as long as it lives (the kernel
// lets it go when the process ends, however it ends) and takes requests on
// the datagram socket Library/reader.socket. A second start on the home
// finds the lock held, sends the holder a request to bring its window
// forward and ends before anything is written into the home. The lock is
// tried, never waited for, so a start never hangs on a busy first process.
// A home that cannot be kept (its folders cannot be made or written, a file
// the app keeps there cannot be read or written, or its lock cannot be
// taken) is claimed by nobody: the app must not run on it. All of that is
// seen before anything is made or written, so a refused home stays as it was.
#pragma once

#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <filesystem>
#include <functional>
#include <string>

class SingleInstance {
public:
    static constexpr const char* kLockName = "reader"; // the lock file is "reader.lock"
    static constexpr const char* kSocketName = "reader.socket";
    static constexpr std::size_t kMaxStartupIdLength = 200;
    // Requests read each time the main loop wakes for them, and the time after
    // each such turn in which the socket is left alone: a flood of senders
    // costs the loop one bounded turn and one raise a period.
    static constexpr int kMaxRequestsPerWake = 8;
    static constexpr double kQuietSeconds = 0.5;

    enum class Claim {
        Ours, // this process has the home
        Taken, // another process has it open
        Unavailable, // the home cannot be kept: problem() says where and why
    };

    // Why a home is Unavailable: the folder or file that failed, and how.
    struct Problem {
        enum class Kind {
            None,
            CannotMake, // a folder of the home cannot be made
            CannotWrite, // a folder of the home cannot be written (or its disk is full)
            NotAFolder, // something other than a folder stands where a folder of the home goes
            NotAFile, // something other than a plain file stands at a file's path
            CannotRead, // a file the app keeps is there but cannot be read
            CannotWriteFile, // the store's file is there but cannot be written
            CannotOpen, // the store cannot be opened (`reason` says why)
            WrittenByNewerApp, // the store was written by a newer version of the app
            CannotLock, // the lock file cannot be opened or locked
        };
        Kind kind = Kind::None;
        std::filesystem::path path;
        int error = 0; // the system's error number, 0 where there is none
        std::string reason; // what failed when it is not a system's error (the store's own words)
    };

    // Sees, writing nothing, that the home's folders are folders and can be
    // written (where they are) and that the files the app keeps there can be
    // read (the store's also written); then makes the home and its Library
    // folder where they are missing (0700) and tries the lock; on getting it,
    // makes Documents where it is missing and binds the socket, so requests
    // sent from then on wait for listen(). Nothing is written into a home
    // that is Taken or refused before the lock.
    explicit SingleInstance(const std::filesystem::path& home);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Claim claim() const { return m_claim; }
    const Problem& problem() const { return m_problem; }
    // Gives up a home claimed before it was found unusable (its store cannot
    // be opened): the socket and the lock go, and problem() is `problem`.
    void giveUp(Problem problem);
    // On the main loop from now on: `raise(startupId)` for the requests that
    // arrive, with the launcher's startup id of a second start (empty when it
    // had none); at most once per kQuietSeconds of the run loop's clock.
    void listen(std::function<void(const std::string& startupId)> raise);
    // Asks the process that holds `home` to raise its window; false when the
    // request could not be handed over (no one takes requests there).
    static bool askToRaise(const std::filesystem::path& home, const std::string& startupId);
    // The id the launcher gave this start, for the window it shows.
    static std::string launcherStartupId();
    // Reads up to kMaxRequestsPerWake requests waiting on the socket and
    // raises once for all of them, with the last startup id among them (the
    // main loop's watch calls it; requests left over wait for its next turn,
    // after the quiet period).
    void readRequests();

private:
    static gboolean requestsArrived(gint fd, GIOCondition condition, gpointer self);
    // Whether the home can be kept, seen without writing anything into it.
    bool homeCanBeKept(const std::filesystem::path& home);
    bool takeLock();
    void refuse(Problem::Kind kind, const std::filesystem::path& path, int error);

    std::filesystem::path m_library;
    int m_lock = -1; // the open lock file, flocked while the claim is Ours
    Claim m_claim = Claim::Unavailable;
    Problem m_problem;
    int m_socket = -1;
    unsigned m_source = 0; // the socket's watch, 0 in a quiet period
    foundation::RunLoop::TimerId m_quietTimer = 0;
    std::function<void(const std::string&)> m_raise;
};
