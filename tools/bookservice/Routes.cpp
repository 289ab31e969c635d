#include "tools/bookservice/Routes.h"

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/ShelfRoutes.h"

namespace bookservice {

void addExtraRoutes(BookData& data) { addShelfRoutes(data); }

} // namespace bookservice
