#pragma once

// The shelf's routes of the stand-in: the user's cloud shelf (listing and
// deleting, per pass id), the new-chapter mark, the reading history
// (download by page, upload, one book's record, clear) and the cover images,
// drawn on request from the book's title so every sample book has one.

#include <string>

namespace bookservice {

class BookData;

void addShelfRoutes(BookData& data);
// A PNG cover for a book title and author, drawn by us (deterministic per title).
std::string drawCoverPng(const std::string& title, const std::string& author, const std::string& seed);

} // namespace bookservice
