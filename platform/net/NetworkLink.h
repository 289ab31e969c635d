// NetworkLink tells whether an interface is on a Wi-Fi network, and that
// network's name (SSID) when it can be read. NetworkManager is asked over
// D-Bus when it runs; otherwise the kernel is: an interface with wireless
// extensions is Wi-Fi, and its ESSID comes from an ioctl. Anything else counts
// as wired. A lookup may block on D-Bus: run it off the main queue.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace net {

struct NetworkLink {
    bool wireless = false;
    std::optional<std::string> name; // Wi-Fi only, valid UTF-8

    bool operator==(const NetworkLink&) const = default;

    // Where a lookup asks; the defaults are the system's own.
    struct Sources {
        std::string busAddress; // a D-Bus address to reach NetworkManager at; empty: the system bus
        std::filesystem::path interfaces = "/sys/class/net";
        bool askKernel = true; // the ESSID ioctl on the interface
        // How long each question to NetworkManager waits for its answer, in
        // real time; past it the kernel is asked, as when none runs.
        double answerSeconds = 2;
    };

    static NetworkLink lookup(const std::string& interfaceName, const Sources& sources);
    static NetworkLink lookup(const std::string& interfaceName) { return lookup(interfaceName, Sources {}); }
};

} // namespace net
