#pragma once

// DUVOMKNetworkAPIClient is the book-service client that checks reachability
// first: without a network it runs the app's no-network notice (Commons) and
// answers error -99 before startPublicRequest returns, sending nothing.
// Otherwise each request runs in a session of its own (its own cookie jar) and
// fails after 30 seconds without progress.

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

    // The idle limit: seconds without a byte moving, on the run loop's clock.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

private:
    DUVOMKNetworkAPIClient() = default;

    double m_timeoutInterval = kDefaultTimeoutSeconds;
};
