/*
 * Fans each event out to the live recorders through one registry, and passes configuration calls
 * to ServiceCalls as named text values. A recorder joins the registry when built and leaves it
 * when destroyed. The registry's mutex guards the list and the recorders' own events too, so a
 * recorder cannot vanish while event() is writing to it.
 */
#include "platform/services/Analytics.h"

#include "platform/foundation/Log.h"
#include "platform/services/ServiceCalls.h"

#include <algorithm>
#include <mutex>

namespace services {

namespace {

    struct Recorders {
        std::mutex mutex;
        std::vector<Analytics::Recorder*> alive;
    };

    Recorders& recorders()
    {
        // Built on first use, so a static object elsewhere can already register a recorder.
        static Recorders instance;
        return instance;
    }

} // namespace

void Analytics::event(const std::string& eventId)
{
    foundation::Log::debug("analytics event " + eventId);
    std::lock_guard lock(recorders().mutex);
    for (Recorder* recorder : recorders().alive)
        recorder->m_events.push_back(eventId);
}

void Analytics::setCrashReportEnabled(bool enabled)
{
    ServiceCalls::record({ "analytics", "setCrashReportEnabled", { { "enabled", enabled ? "1" : "0" } } });
}

void Analytics::startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId)
{
    ServiceCalls::record({ "analytics", "startWithAppkey",
        { { "appKey", appKey }, { "reportPolicy", std::to_string(reportPolicy) },
            { "channelId", channelId } } });
}

void Analytics::setAppVersion(const std::string& version)
{
    ServiceCalls::record({ "analytics", "setAppVersion", { { "version", version } } });
}

Analytics::Recorder::Recorder()
{
    std::lock_guard lock(recorders().mutex);
    recorders().alive.push_back(this);
}

Analytics::Recorder::~Recorder()
{
    std::lock_guard lock(recorders().mutex);
    std::erase(recorders().alive, this);
}

std::vector<std::string> Analytics::Recorder::events() const
{
    // Takes the same mutex event() holds while appending, and returns a copy made under it.
    std::lock_guard lock(recorders().mutex);
    return m_events;
}

} // namespace services
