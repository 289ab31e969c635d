/*
 * Builds the activation address from device identifiers and settings, then sends it as one request
 * whose reply is discarded. The singleton holds no data, so the address is composed anew for each
 * call.
 */
#include "stats/UmengManager.h"

#include "platform/foundation/PercentEscape.h"
#include "platform/net/HttpClient.h"
#include "stats/RCCommon.h"
#include "stats/RCDevice.h"
#include "stats/RCSettings.h"

namespace {

// The platform's text for a missing object in a formatted string.
constexpr const char* kMissingObjectText = "(null)";

net::HttpClient& reportingSession()
{
    // Allocated once and never deleted, so no destructor runs at process exit while a ping may
    // still be under way.
    static auto* client = new net::HttpClient();
    return *client;
}

} // namespace

UmengManager& UmengManager::sharedManager()
{
    static UmengManager manager;
    return manager;
}

std::optional<std::string> UmengManager::macString() { return RCCommon::macString(); }
std::string UmengManager::idfaString() { return RCCommon::idfaString(); }
std::string UmengManager::idfvString() { return RCCommon::idfvString(); }

std::string UmengManager::trackURL()
{
    // A name holding "&", "=", "#", "+" or "%" stays one field.
    const std::string deviceName = foundation::PercentEscape::escape(RCDevice::current().name(), "%&=#+?");
    // A device without a MAC address still sends the field, as "mac=(null)", so the query keeps
    // its four fields.
    return RCSettings::pingBaseURL() + "/ping/" + RCSettings::analyticsAppKey() + "/?devicename=" + deviceName
        + "&mac=" + macString().value_or(kMissingObjectText) + "&idfa=" + idfaString()
        + "&idfv=" + idfvString();
}

void UmengManager::initUmengTrack()
{
    net::HttpRequest request;
    request.url = trackURL();
    reportingSession().start(std::move(request), [](net::HttpResponse) {});
}
