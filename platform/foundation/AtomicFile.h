// AtomicFile reads and replaces small private files (defaults, keychain,
// settings). A write goes to a temporary file in the same folder that is then
// renamed over the target, so readers see the old or the new file, never half.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class AtomicFile {
public:
    // Creates missing folders (0700, PrivateFiles) and gives the file 0600.
    // `durable` forces the bytes to the disk before the rename; a file that can
    // be fetched again (a cache) may skip that: a crash then leaves the old
    // file, the new one, or an empty one, never a mix. False when the file
    // was not replaced; the old one, if any, is then left as it was.
    [[nodiscard]] static bool write(
        const std::filesystem::path& path, std::string_view bytes, bool durable = true);
    // One reading of a file, which tells a file that is not there from one
    // that is there but cannot be read: a store that keeps a file takes only
    // a missing one for empty, never one it could not read.
    struct Contents {
        enum class State {
            Read,
            Missing,
            Unreadable, // there, but not opened, not read to its end, or not a plain file
        };
        State state = State::Missing;
        std::string bytes; // what was read (Read)
        int error = 0; // the system's error (Unreadable): EISDIR for a folder, EINVAL for another non-file
    };
    [[nodiscard]] static Contents readContents(const std::filesystem::path& path);
    // The bytes, for callers to whom a missing and an unreadable file are
    // alike (caches, files fetched again): nothing for either.
    [[nodiscard]] static std::optional<std::string> read(const std::filesystem::path& path);
    // Removes the temporary files that writes of `path` killed before their
    // rename left beside it; answers how many. A write counts as done only
    // once renamed, so such a file holds a change nobody was told of. Call
    // where no other writer of the file can be half-way: under the file's
    // lock (a Lock for removing, or a lock of the caller's own that its
    // writers take too).
    static std::size_t removeLeftovers(const std::filesystem::path& path);

    // The lock of a file that several processes of one home may write (the
    // defaults, the keychain): flock on "<file>.lock" beside it. Each write
    // holds it shared (writers never meet: each has its own temporary file);
    // removing leftovers holds it exclusive, so a write in flight in another
    // process is never taken for a killed one. A file that each process
    // reads, changes and writes back (the payment queue) takes it exclusive
    // for the whole change, so no process writes over another's.
    class Lock {
    public:
        // Write and Exclusive make the folder and wait for the lock. Try takes
        // it exclusive and never waits (removing leftovers: while another
        // process writes, they wait for a later load); it makes no folder.
        enum class Mode { Write, Try, Exclusive };
        Lock(const std::filesystem::path& file, Mode mode);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool held() const { return m_fd >= 0; }
        // Try found the lock held by another process (not an error).
        bool heldElsewhere() const { return m_heldElsewhere; }

    private:
        int m_fd = -1;
        bool m_heldElsewhere = false;
    };
    // Writes under the file's Lock; false when the lock cannot be had.
    [[nodiscard]] static bool writeLocked(const std::filesystem::path& path, std::string_view bytes);
    // Removes leftovers under the file's Lock, when no process is writing it.
    static std::size_t removeLeftoversLocked(const std::filesystem::path& path);
};

} // namespace foundation
