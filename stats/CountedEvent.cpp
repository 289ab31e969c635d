/*
 * Passes one event id to the analytics service, then to the statistics client.
 */
#include "stats/CountedEvent.h"

#include "platform/services/Analytics.h"
#include "stats/VOZivEruva.h"

namespace stats {

void countEvent(const std::string& eventId)
{
    services::Analytics::event(eventId);
    VOZivEruva::event(eventId);
}

} // namespace stats
