#pragma once

// Where the sample books of a kind ("novels", "printed") live: the data
// folder's free books under <kind>/ and the books the shop sells under
// purchases/<kind>/. The shelf sync and the store pages list both, so a new
// user finds the paid books too. The books of the VIP free list live under
// vip/novels/: their pages and chapters are served, but no list shows them.

#include <filesystem>
#include <vector>

namespace bookservice {

class BookData;

inline constexpr const char* kVipNovels = "vip/novels";

// The books' folders, in the order of their ids (folder names).
std::vector<std::filesystem::path> sampleBookFolders(const BookData& data, const char* kind);

} // namespace bookservice
