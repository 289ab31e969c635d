#include "tools/bookservice/Routes.h"

#include "tools/bookservice/AppRoutes.h"
#include "tools/bookservice/BookData.h"

namespace bookservice {

void addExtraRoutes(BookData& data) { addAppRoutes(data); }

} // namespace bookservice
