#include "tools/bookservice/Routes.h"

#include "tools/bookservice/BookData.h"

namespace bookservice {

void addExtraRoutes(BookData& data) { (void)data; }

} // namespace bookservice
