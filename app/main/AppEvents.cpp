/*
 * Hands one event id to both clients in turn, the analytics client first.
 */
#include "app/main/AppEvents.h"

#include "platform/services/Analytics.h"
#include "stats/VOZivEruva.h"

namespace appevents {
void send(const std::string& eventId)
{
    services::Analytics::event(eventId);
    VOZivEruva::event(eventId);
}
} // namespace appevents
