// RCCommon's device identifiers, bundle facts and the report header.
#include "stats/RCCommon.h"

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Screen.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCDevice.h"
#include "stats/RCSettings.h"

#include <cstdio>
#include <random>

using foundation::UserDefaults;
using foundation::Value;

namespace {

foundation::SecretStore& keychain() { return foundation::Keychain::shared(); }

// An identifier the keychain did not keep is made again next time: the
// reports then count a new device, so the failure is logged (not the value).
void keep(const char* account, const std::string& value)
{
    if (!keychain().set(RCCommon::kKeychainService, account, value))
        foundation::Log::warning(std::string("Statistics: the keychain did not keep \"") + account + "\"");
}

// snprintf cuts off text longer than 63 characters instead of writing past the buffer. A pattern
// with one conversion ignores b: "%0.2f" with 0.5 gives "0.50", while "%0.f*%0.f" with 800 and 600
// gives "800*600".
std::string format(const char* pattern, double a, double b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The address an earlier run kept. One kept before the device stopped giving
// out its hardware address is replaced, so it is never sent again.
std::optional<std::string> keptMac()
{
    // Nothing is returned when no address is kept, which uidString takes as its cue to ask the
    // device and keep the answer. The kept value is overwritten only when the device now reports
    // the placeholder; if macString has no value at all, the comparison is false and the kept
    // value stays.
    auto mac = keychain().get(RCCommon::kKeychainService, RCCommon::kKeychainMAC);
    if (mac && *mac != RCCommon::kMACPlaceholder && RCCommon::macString() == RCCommon::kMACPlaceholder) {
        mac = RCCommon::kMACPlaceholder;
        keep(RCCommon::kKeychainMAC, *mac);
    }
    return mac;
}

} // namespace

std::optional<std::string> RCCommon::macString() { return RCDevice::current().macAddress(); }

std::string RCCommon::idfaString()
{
    auto& device = RCDevice::current();
    auto identifier = device.advertisingIdentifier();
    // With ad tracking off the identifier is not used at all.
    if (!identifier || !device.isAdvertisingTrackingEnabled())
        return "";
    return *identifier;
}

std::string RCCommon::idfvString() { return RCDevice::current().vendorIdentifier().value_or(""); }

std::int64_t RCCommon::getRandomUID()
{
    // The generator is seeded once, on the first call, and shared by later calls. The bounds are
    // 10^13 and 10^14 - 1, both inclusive, so the result has exactly 14 digits.
    static std::mt19937_64 generator { std::random_device {}() };
    std::uniform_int_distribution<std::int64_t> digits(10000000000000, 99999999999999);
    return digits(generator);
}

// Picks the first usable identifier: the kept advertising identifier, then the hardware address,
// then a random uid. It also fills the keychain entries it finds missing, so a call can write as
// well as read.
std::string RCCommon::uidString()
{
    auto mac = keptMac();
    if (!mac) {
        mac = macString();
        // The address is kept even when the advertising identifier wins below, because addHeader
        // reports the kept copy as well.
        if (mac)
            keep(kKeychainMAC, *mac);
    }
    auto idfa = keychain().get(kKeychainService, kKeychainIDFA);
    if (!idfa) {
        idfa = idfaString();
        keep(kKeychainIDFA, *idfa);
    }
    if (!idfa->empty())
        return *idfa;
    // The placeholder does not tell one device from another, so it falls through to the random
    // uid, as an empty or missing address does.
    if (mac && !mac->empty() && *mac != kMACPlaceholder)
        return *mac;
    if (auto stored = keychain().get(kKeychainService, kKeychainTrackUID))
        return *stored;
    const std::string uid = "#" + std::to_string(getRandomUID());
    keep(kKeychainTrackUID, uid);
    return uid;
}

std::string RCCommon::systemVersionString() { return RCDevice::current().systemVersion(); }
std::string RCCommon::appReleaseVersionString() { return RCSettings::appVersion(); }
std::string RCCommon::appBuildVersionString() { return RCSettings::buildVersion(); }
std::string RCCommon::bundleIdentifier() { return RCSettings::bundleIdentifier(); }

std::string RCCommon::channelString()
{
    auto channel = UserDefaults::standard().stringForKey(RCDefaultsKeys::kChannel);
    return channel && !channel->empty() ? *channel : kDefaultChannel;
}

void RCCommon::addHeader(Value& params)
{
    auto& defaults = UserDefaults::standard();
    auto& device = RCDevice::current();
    const auto projectKey = defaults.stringForKey(RCDefaultsKeys::kEncryptDecodeKey);
    const auto pixels = ui::Screen::main().pixelSize();
    const auto carrier = device.carrierName();
    // Entries are evaluated in the order written. uidString therefore runs before local_id reads
    // the keychain, so a first report already carries the values uidString has just kept; moving
    // local_id above uid would change that. The braces become an object because each entry is a
    // pair starting with a string; one entry of another shape would turn the whole into an array.
    Value header = {
        // A desktop is on Wi-Fi or on nothing.
        { "access", net::Reachability::isReachable() ? "WiFi" : "WWAN" },
        { "activate", defaults.boolForKey(RCDefaultsKeys::kIntegralIsSendActivate) ? "1" : "0" },
        { "app_version", appReleaseVersionString() },
        { "channel", channelString() },
        { "device_model", device.machine() },
        { "os", "iOS" },
        { "os_version", systemVersionString() },
        { "package", bundleIdentifier() },
        { "project_name", projectKey ? *projectKey : RCSettings::defaultKey() },
        { "resolution", format("%0.f*%0.f", pixels.width, pixels.height) },
        { "sdk_version", kSDKVersion },
        { "start", defaults.boolForKey(RCDefaultsKeys::kIntegralIsSendNew) ? "1" : "0" },
        { "uid", uidString() },
        { "local_id",
            { { "wmac", macString().value_or("") }, { "idfa", idfaString() }, { "idfv", idfvString() },
                { "keychain_wmac", keptMac().value_or("") },
                { "keychain_idfa", keychain().get(kKeychainService, kKeychainIDFA).value_or("") } } },
        { "version_code", appBuildVersionString() },
        { "sys_can_uninstall", 2 },
        { "electric_quantity", format("%0.2f", device.batteryLevel()) },
        { "operator", carrier && !carrier->empty() ? *carrier : "unknow" },
        { "is_jailbreaking", device.isJailbroken() ? "1" : "0" },
    };
    // With the assistant flag off, is_pay is absent rather than "0".
    if (defaults.boolForKey(RCDefaultsKeys::kIsAssistant))
        header["is_pay"] = defaults.boolForKey(RCDefaultsKeys::kIsPay) ? "1" : "0";
    params["header"] = std::move(header);
}
