/*
 * Reads the client's deployment values from the shared settings store at each call, with the
 * shipped default as fallback, and keeps no copy of its own. The two service roots also lose their
 * trailing slashes, and the build number comes from BuildNumber.
 */
#include "stats/RCSettings.h"

#include "platform/foundation/Settings.h"
#include "shell/BuildNumber.h"

namespace {

std::string setting(const char* key, const char* defaultValue)
{
    return foundation::Settings::shared().string(key, defaultValue);
}

std::string withoutTrailingSlash(std::string address)
{
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

} // namespace

std::string RCSettings::serviceBaseURL()
{
    return withoutTrailingSlash(setting(kServiceBaseURL, kServiceBaseURLDefault));
}
std::string RCSettings::pingBaseURL()
{
    return withoutTrailingSlash(setting(kPingBaseURL, kPingBaseURLDefault));
}
std::string RCSettings::desKey() { return setting(kDESKey, kDESKeyDefault); }
std::string RCSettings::desVector() { return setting(kDESVector, kDESVectorDefault); }
std::string RCSettings::appKey() { return setting(kAppKey, kAppKeyDefault); }
std::string RCSettings::defaultKey() { return setting(kDefaultKey, kDefaultKeyDefault); }
std::string RCSettings::analyticsAppKey() { return setting(kAnalyticsAppKey, kAnalyticsAppKeyDefault); }
std::string RCSettings::appVersion() { return setting(kAppVersion, kAppVersionDefault); }
std::string RCSettings::buildVersion() { return BuildNumber::current(); }
std::string RCSettings::bundleIdentifier() { return setting(kBundleIdentifier, kBundleIdentifierDefault); }
