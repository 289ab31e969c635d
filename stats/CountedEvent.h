// What the user does is counted twice: by the analytics service and by the
// statistics client, under the same event id.
#pragma once

#include <string>

namespace stats {

void countEvent(const std::string& eventId);

} // namespace stats
