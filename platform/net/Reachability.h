#pragma once

// Reachability answers whether the internet can be reached now: a network
// interface other than loopback is up and has an address. Tests cut the
// network with setOverride(false) and restore the real answer with reset().

#include <optional>

namespace net {

class Reachability {
public:
    static bool isReachable();
    static void setOverride(std::optional<bool> reachable);
    static void reset() { setOverride(std::nullopt); }
};

} // namespace net
