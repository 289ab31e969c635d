/*
 * Collects the book folders of one kind from the free and the sold books into a single list.
 */
#include "tools/bookservice/SampleBooks.h"

#include "tools/bookservice/BookData.h"

#include <algorithm>

namespace bookservice {

std::vector<std::filesystem::path> sampleBookFolders(const BookData& data, const char* kind)
{
    std::vector<std::filesystem::path> folders;
    for (const auto& parent : { data.folder() / kind, data.folder() / "purchases" / kind }) {
        // With an error code, a missing parent yields no entries instead of throwing.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(parent, error))
            if (entry.is_directory(error))
                folders.push_back(entry.path());
    }
    // Compares names, not paths, so both parents interleave; as text, "10" precedes "9".
    std::sort(folders.begin(), folders.end(),
        [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return folders;
}

} // namespace bookservice
