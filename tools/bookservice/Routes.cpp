#include "tools/bookservice/Routes.h"

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/PurchaseRoutes.h"

namespace bookservice {

void addExtraRoutes(BookData& data) { PurchaseShop::addRoutes(data); }

} // namespace bookservice
