#include "stats/RCDevice.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <cstdio>
#include <filesystem>
#include <glib.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

struct Current {
    std::mutex mutex;
    std::shared_ptr<RCDevice> device;
};

Current& current()
{
    static Current instance;
    return instance;
}

} // namespace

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
    struct utsname info { };
    return ::uname(&info) == 0 ? info.release : "";
}

std::optional<std::string> RCDevice::macAddress()
{
    if (::if_nametoindex(kMACInterface) == 0) {
        foundation::Log::info("Error: if_nametoindex error");
        return std::nullopt;
    }
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        foundation::Log::info("Error: sysctl, take 1");
        return std::nullopt;
    }
    std::optional<std::string> address;
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name
            || std::string_view(entry->ifa_name) != kMACInterface)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen < 6)
            continue;
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", link->sll_addr[0],
            link->sll_addr[1], link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
        address = text;
        break;
    }
    ::freeifaddrs(list);
    if (!address)
        foundation::Log::info("Error: sysctl, take 2");
    return address;
}

std::optional<std::string> RCDevice::advertisingIdentifier() { return std::nullopt; }

bool RCDevice::isAdvertisingTrackingEnabled() { return false; }

std::optional<std::string> RCDevice::vendorIdentifier() { return std::nullopt; }

double RCDevice::batteryLevel()
{
    std::error_code error;
    for (const auto& supply : std::filesystem::directory_iterator("/sys/class/power_supply", error)) {
        auto type = foundation::AtomicFile::read(supply.path() / "type");
        if (!type || type->rfind("Battery", 0) != 0)
            continue;
        auto capacity = foundation::AtomicFile::read(supply.path() / "capacity");
        if (!capacity)
            continue;
        char* end = nullptr;
        const long percent = std::strtol(capacity->c_str(), &end, 10);
        if (end != capacity->c_str() && percent >= 0 && percent <= 100)
            return static_cast<double>(percent) / 100.0;
    }
    return -1.0;
}

std::optional<std::string> RCDevice::carrierName() { return std::nullopt; }

bool RCDevice::isJailbroken() { return ::geteuid() == 0; }
