#pragma once

namespace bookservice {
class BookData;
// The update check and the splash advertisement.
void addAppRoutes(BookData& data);
} // namespace bookservice
