#include "stats/RCDevice.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <algorithm>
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

std::string formatMac(const std::vector<unsigned char>& address)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2],
        address[3], address[4], address[5]);
    return text;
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

std::optional<std::string> RCDevice::pickMacAddress(const std::vector<LinkAddress>& links)
{
    const LinkAddress* chosen = nullptr;
    for (const auto& link : links) {
        if (link.loopback || link.address.size() != 6)
            continue;
        if (std::all_of(
                link.address.begin(), link.address.end(), [](unsigned char byte) { return byte == 0; }))
            continue;
        if (link.interfaceName == kMACInterface)
            return formatMac(link.address);
        if (!chosen || link.interfaceName < chosen->interfaceName)
            chosen = &link;
    }
    if (!chosen)
        return std::nullopt;
    return formatMac(chosen->address);
}

std::optional<std::string> RCDevice::macAddress()
{
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<LinkAddress> links;
    for (auto* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        const auto length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        links.push_back({ entry->ifa_name, (entry->ifa_flags & IFF_LOOPBACK) != 0,
            std::vector<unsigned char>(link->sll_addr, link->sll_addr + length) });
    }
    ::freeifaddrs(list);
    return pickMacAddress(links);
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
