// The fuzz programs' entries as the replay program (Replay.cpp) finds them:
// built into one test program, each program's libFuzzer entry points are
// renamed after it, and a generated table lists them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzreplay {

struct Entry {
    const char* name;
    int (*one)(const std::uint8_t* data, std::size_t size);
    int (*initialize)(int* argc, char*** argv); // null when the program has none
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

} // namespace fuzzreplay
