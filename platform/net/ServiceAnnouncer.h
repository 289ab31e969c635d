// ServiceAnnouncer publishes a running server on the local network by DNS-SD
// over mDNS through the Avahi daemon, for as long as it lives. Without the
// daemon (or without Avahi in the build) nothing is announced and the log
// says why; the server works the same. A server on loopback is not announced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace net {

class ServiceAnnouncer {
public:
    virtual ~ServiceAnnouncer() = default;

    // Nullptr when nothing can be announced (the reason is logged).
    static std::unique_ptr<ServiceAnnouncer> announce(const std::string& name, const std::string& type,
        std::uint16_t port, const std::string& address, const std::string& interfaceName);
};

} // namespace net
