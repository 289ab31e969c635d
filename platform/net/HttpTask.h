#pragma once

// HttpTask is the caller's handle on one running exchange. It stays valid after
// the exchange ends; cancel() then does nothing. A cancelled task still calls
// its completion once, with the cancellation error.

#include <cstdint>
#include <memory>
#include <string>

namespace net {

struct Transfer;

class HttpTask {
public:
    explicit HttpTask(std::shared_ptr<Transfer> transfer);

    const std::string& url() const;
    void cancel();
    bool isFinished() const;
    // Bytes of the reply (headers and body) received so far.
    std::uint64_t countOfBytesReceived() const;

private:
    std::shared_ptr<Transfer> m_transfer;
};

} // namespace net
