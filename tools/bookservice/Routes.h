#pragma once

// The service's routes beyond the data folder's plain answers, one entry per
// area (purchases, store pages, ...), each defined in the area's own file.

namespace bookservice {

class BookData;

void addExtraRoutes(BookData& data);

} // namespace bookservice
