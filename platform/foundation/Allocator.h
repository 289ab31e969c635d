// How the process's allocator serves large blocks. Called first thing by the
// app (and by the benchmarks, which measure the app's paths).
#pragma once

namespace foundation {

// Blocks below 16 MB (a page's 4 MB bitmap, made and let go of on every
// turn) come from the heap and are reused when freed, instead of being
// mapped afresh each time: a fresh bitmap costs a page fault for each 4 KB
// of it. Larger blocks are still mapped and given back at once, and at most
// 32 MB free at the heap's top stays with the process.
void configureAllocator();

} // namespace foundation
