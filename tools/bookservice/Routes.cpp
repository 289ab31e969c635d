#include "tools/bookservice/Routes.h"

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/StorePages.h"

namespace bookservice {

void addExtraRoutes(BookData& data) { addStorePages(data); }

} // namespace bookservice
