#pragma once

// DUVOMKNetworkAPIClient is the book-service client that checks reachability
// first: without a network it shows "无网络连接" and answers error -99 before
// startPublicRequest returns, sending nothing. Otherwise each request runs in a
// session of its own (its own cookie jar) with a 30-second limit.

#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"

#include <functional>
#include <memory>

class DUVOMKNetworkAPIClient {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<DUVOResponse>)>;

    static constexpr int kNotReachableErrorCode = -99;
    static constexpr const char* kNotReachableErrorDomain = "";
    static constexpr double kDefaultTimeoutSeconds = 30;

    static DUVOMKNetworkAPIClient& sharedClient();

    void startPublicRequest(const DUVORequest::Pointer& request, ResponseBlock responseBlock);

    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

private:
    DUVOMKNetworkAPIClient() = default;

    double m_timeoutInterval = kDefaultTimeoutSeconds;
};
