/*
 * Takes a snapshot of the system's interface addresses and picks one by family and flags, or by
 * its text. Each lookup reads the list anew, so nothing is cached. A list that cannot be read
 * gives the same answer as no match: nothing.
 */
#include "platform/net/LocalNetwork.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <functional>
#include <vector>

namespace net {

namespace {

    struct Entry {
        LocalAddress address;
        unsigned flags = 0;
    };

    std::vector<Entry> interfaces()
    {
        std::vector<Entry> found;
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return found;
        for (ifaddrs* item = list; item; item = item->ifa_next) {
            // An interface may be listed without an address, so the pointer is checked before its
            // family is read.
            if (!item->ifa_addr || !item->ifa_name)
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            int family = item->ifa_addr->sa_family;
            if (family == AF_INET) {
                auto* v4 = reinterpret_cast<sockaddr_in*>(item->ifa_addr);
                if (!inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text))
                    continue;
            } else if (family == AF_INET6) {
                auto* v6 = reinterpret_cast<sockaddr_in6*>(item->ifa_addr);
                // inet_ntop writes no scope, and a link-local address is ambiguous without one.
                if (IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)
                    || !inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text))
                    continue;
            } else {
                continue;
            }
            found.push_back({ { item->ifa_name, text, family == AF_INET6 }, item->ifa_flags });
        }
        freeifaddrs(list);
        return found;
    }

} // namespace

std::optional<LocalAddress> LocalNetwork::lanAddress()
{
    auto all = interfaces();
    // The family is the outer loop, so IPv4 on a later interface beats IPv6 on the first.
    for (bool v6 : { false, true }) {
        for (const auto& entry : all) {
            bool usable
                = (entry.flags & IFF_UP) && (entry.flags & IFF_RUNNING) && !(entry.flags & IFF_LOOPBACK);
            if (usable && entry.address.isIPv6 == v6)
                return entry.address;
        }
    }
    return std::nullopt;
}

std::optional<LocalAddress> LocalNetwork::interfaceWithAddress(const std::string& address)
{
    for (const auto& entry : interfaces()) {
        // Compared as text, so an IPv6 address must be spelled as inet_ntop writes it. Loopback
        // can match here.
        if (entry.address.address == address && (entry.flags & IFF_UP))
            return entry.address;
    }
    return std::nullopt;
}

} // namespace net
