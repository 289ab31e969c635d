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
    // Whole-exchange limit in real time; 0 means none.
    double timeoutSeconds = 60;
    // Gives up when no byte moves either way for this long on the run loop's
    // clock (so tests drive it with the manual clock); 0 means never.
    double idleTimeoutSeconds = 0;
    // When set, the body is streamed to a temporary file beside this path and
    // moved here only after a complete 2xx reply.
    std::filesystem::path downloadTarget;
    // The most body bytes accepted; a longer reply fails the exchange. 0 means no limit.
    std::uint64_t maxBodyBytes = 0;

    void setHeader(const std::string& name, const std::string& value);
    std::string header(const std::string& name) const;
};

} // namespace net
