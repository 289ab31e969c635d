/*
 * Answers the device questions from the running system: the host name, uname and the power
 * supplies under /sys, with fixed answers for the identifiers and the carrier. One shared device
 * sits behind a mutex, is created at the first request and can be replaced through setCurrent.
 */
#include "stats/RCDevice.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <cstdlib>
#include <filesystem>
#include <glib.h>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

struct Current {
    std::mutex mutex;
    std::shared_ptr<RCDevice> device;
};

// The leading :: at the callers matters: inside RCDevice a plain current() would name the static
// member instead.
Current& current()
{
    static Current instance;
    return instance;
}

} // namespace

// The lock covers the creation too, so two first callers get the same device. The reference shares
// no ownership, so it must not be used after setCurrent has replaced the device.
RCDevice& RCDevice::current()
{
    std::lock_guard lock(::current().mutex);
    if (!::current().device)
        ::current().device = std::make_shared<RCDevice>();
    return *::current().device;
}

void RCDevice::setCurrent(std::shared_ptr<RCDevice> device)
{
    std::lock_guard lock(::current().mutex);
    ::current().device = std::move(device);
}

std::string RCDevice::name() { return g_get_host_name(); }

std::string RCDevice::machine()
{
    struct utsname info { };
    return ::uname(&info) == 0 ? info.machine : "";
}

std::string RCDevice::systemVersion()
{
    // This is the kernel's release string, not the version of a distribution.
    struct utsname info { };
    return ::uname(&info) == 0 ? info.release : "";
}

std::optional<std::string> RCDevice::macAddress() { return std::string(kNoAddress); }

std::optional<std::string> RCDevice::advertisingIdentifier() { return std::nullopt; }

bool RCDevice::isAdvertisingTrackingEnabled() { return false; }

std::optional<std::string> RCDevice::vendorIdentifier() { return std::nullopt; }

double RCDevice::batteryLevel()
{
    std::error_code error;
    // With the error code overload a missing directory gives an empty loop, and the answer is
    // -1.0.
    for (const auto& supply : std::filesystem::directory_iterator("/sys/class/power_supply", error)) {
        auto type = foundation::AtomicFile::read(supply.path() / "type");
        // A prefix is compared because the file's text ends in a line break.
        if (!type || type->rfind("Battery", 0) != 0)
            continue;
        auto capacity = foundation::AtomicFile::read(supply.path() / "capacity");
        if (!capacity)
            continue;
        char* end = nullptr;
        const long percent = std::strtol(capacity->c_str(), &end, 10);
        // The first battery with a usable reading wins: "87" and a line break gives 0.87, while
        // text without digits or a number outside 0 to 100 moves on to the next supply.
        if (end != capacity->c_str() && percent >= 0 && percent <= 100)
            return static_cast<double>(percent) / 100.0;
    }
    return -1.0;
}

std::optional<std::string> RCDevice::carrierName() { return std::nullopt; }

bool RCDevice::isJailbroken() { return ::geteuid() == 0; }
