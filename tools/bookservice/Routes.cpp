#include "tools/bookservice/Routes.h"

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/SessionRoutes.h"

namespace bookservice {

void addExtraRoutes(BookData& data)
{
    (void)data;
    addSessionRoutes(data);
}

} // namespace bookservice
