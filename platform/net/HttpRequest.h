#pragma once

// HttpRequest is everything the network thread needs to run one exchange.
// It is a plain value: the client copies it when the task starts, so changing
// the caller's copy afterwards never affects a running request.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HeaderList headers;
    std::string body;
    // The limits an exchange gets unless its caller chooses others: an API
    // reply is JSON of a few hundred kilobytes at most (a long novel's
    // catalogue about 430 KB); an exchange that moves under 512 bytes a
    // second for a minute has stalled, and one that keeps moving has fifteen
    // minutes, enough for that catalogue at the floor's rate. Nothing else
    // ends it unless its caller sets a time of its own, usually an idle limit.
    static constexpr std::uint64_t kDefaultMaxBodyBytes = 16ull << 20;
    static constexpr long kDefaultLowSpeedBytesPerSecond = 512;
    static constexpr long kDefaultLowSpeedSeconds = 60;
    static constexpr double kDefaultTotalTimeoutSeconds = 15 * 60;
    // A connection (TCP, and TLS for https) that is not made in this long
    // will not be: no byte of the exchange has moved yet, so neither the
    // floor nor an idle limit can tell it from a slow reply.
    static constexpr double kDefaultConnectTimeoutSeconds = 30;

    // Whole-exchange limit in real time, kept by curl; 0 means none.
    double timeoutSeconds = 0;
    // Limit on making each connection the exchange opens (after a redirect
    // too), the TLS handshake included, in real time, kept by curl; 0 leaves
    // curl's own (300 s). It never ends an exchange sooner than the request's
    // own time would (connectLimitSeconds).
    double connectTimeoutSeconds = kDefaultConnectTimeoutSeconds;
    // Gives up when no byte moves either way for this long on the run loop's
    // clock (so tests drive it with the manual clock); 0 means never.
    double idleTimeoutSeconds = 0;
    // Gives up once fewer than lowSpeedBytesPerSecond move (either way) for
    // lowSpeedSeconds on end, in real time, kept by curl; 0 in either means never.
    long lowSpeedBytesPerSecond = kDefaultLowSpeedBytesPerSecond;
    long lowSpeedSeconds = kDefaultLowSpeedSeconds;
    // Gives up once the exchange has run this long on the run loop's clock,
    // however bytes keep moving (a reply that trickles); 0 means never.
    double totalTimeoutSeconds = kDefaultTotalTimeoutSeconds;
    // When set, the body is streamed to a temporary file beside this path and
    // moved here only after a complete 2xx reply.
    std::filesystem::path downloadTarget;
    // The most body bytes read, the bodies of redirects on the way included;
    // more fails the exchange with kErrorDataLengthExceedsMaximum and hands
    // the caller no body. 0 means no limit.
    std::uint64_t maxBodyBytes = kDefaultMaxBodyBytes;

    // The connect limit in force: connectTimeoutSeconds, or the request's own
    // idle or whole time when that is longer, as a caller that waits that
    // long for a reply (the services, the update check) waits as long for the
    // connection. 0 when off.
    double connectLimitSeconds() const;

    void setHeader(const std::string& name, const std::string& value);
    std::string header(const std::string& name) const;
};

} // namespace net
