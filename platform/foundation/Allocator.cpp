#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace foundation {

namespace {
    constexpr int kMappedFrom = 16 * 1024 * 1024;
    constexpr int kKeptFree = 32 * 1024 * 1024;
} // namespace

void configureAllocator()
{
    // Both are set together: setting either one alone stops glibc's own
    // adjustment of the other.
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
}

} // namespace foundation
