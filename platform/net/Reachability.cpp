/*
 * Answers from a process-wide override when one is set, and otherwise from a fresh walk over the
 * system's interface list. No result is cached, so the answer can change between two calls.
 */
#include "platform/net/Reachability.h"

#include <atomic>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace net {

namespace {

    // -1: no override, 0: unreachable, 1: reachable.
    std::atomic<int>& overrideState()
    {
        static std::atomic<int> state { -1 };
        return state;
    }

    bool hasUsableInterface()
    {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return false;
        bool found = false;
        for (ifaddrs* item = list; item && !found; item = item->ifa_next) {
            // An entry may carry no address at all, and reading its family would then dereference
            // null.
            if (!item->ifa_addr)
                continue;
            const unsigned flags = item->ifa_flags;
            if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
                continue;
            // An interface has one entry per address, so a link-layer entry leaves `found` false
            // and the walk goes on.
            const int family = item->ifa_addr->sa_family;
            found = family == AF_INET || family == AF_INET6;
        }
        freeifaddrs(list);
        return found;
    }

} // namespace

bool Reachability::isReachable()
{
    const int state = overrideState().load();
    if (state >= 0)
        return state == 1;
    return hasUsableInterface();
}

void Reachability::setOverride(std::optional<bool> reachable)
{
    overrideState().store(reachable ? (*reachable ? 1 : 0) : -1);
}

} // namespace net
