// LocalNetwork finds the address other machines on the local network reach
// this one at: the first interface that is up, running and not loopback,
// IPv4 before IPv6 (link-local IPv6 addresses are left out).
#pragma once

#include <optional>
#include <string>

namespace net {

struct LocalAddress {
    std::string interfaceName; // e.g. "wlan0"
    std::string address; // numeric text
    bool isIPv6 = false;
};

class LocalNetwork {
public:
    static std::optional<LocalAddress> lanAddress();
    // The interface that carries `address`, when one does.
    static std::optional<LocalAddress> interfaceWithAddress(const std::string& address);
};

} // namespace net
