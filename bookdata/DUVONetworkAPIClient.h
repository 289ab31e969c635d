#pragma once

// DUVONetworkAPIClient is the process-wide book-service client: one HTTP session
// (one cookie jar) for every request sent through it, plus file downloads and
// cancellation of running requests by a part of their address. Every block is
// called once, on the main queue; every failure arrives as a DUVOResponse with
// its error set, never as an exception.

#include "bookdata/DUVODownloadRequest.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "platform/net/HttpClient.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DUVONetworkAPIClient {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<DUVOResponse>)>;
    using DownloadBlock = std::function<void(std::shared_ptr<DUVOResponse>, std::filesystem::path)>;

    static constexpr double kDefaultTimeoutSeconds = 60;
    static constexpr double kDownloadIdleTimeoutSeconds = 60;
    // A download's whole limit: the largest package at a slow line's pace.
    // Other requests keep the network layer's limits on their whole time and
    // their reply's size (net::HttpRequest).
    static constexpr double kDownloadTotalTimeoutSeconds = 3600;
    // The most a download may weigh, in megabytes; a larger one fails.
    static constexpr const char* kDownloadLimitSetting = "download_limit_mb";
    static constexpr std::uint64_t kDefaultDownloadLimitMegabytes = 256;

    static DUVONetworkAPIClient& sharedClient();

    // Sends a GET or POST. A nullptr request or another method sends nothing;
    // its block is still called once, later, with a failed reply.
    void startPublicRequest(const DUVORequest::Pointer& request, ResponseBlock responseBlock);
    // Downloads in a session of its own; the reply has retCode 0 and carries the
    // error of a failed download (also of a nullptr request). Only http and
    // https addresses are fetched.
    static void startDownloadRequest(
        const DUVODownloadRequest::Pointer& request, DownloadBlock responseBlock);

    void cancelAllGetChapterContentOperation();
    void cancelCloudShelfOperation();
    // Cancels every running request of this client whose address contains one of the texts.
    void cancelOperationWithURLS(const std::vector<std::string>& urls);
    static void cancelTasksInArray(
        const std::vector<std::shared_ptr<net::HttpTask>>& tasks, const std::string& path);

    unsigned long cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(unsigned long policy) { m_cachePolicy = policy; }
    // How long a request may go without a byte moving, in seconds (the run
    // loop's clock); a slow reply that keeps arriving is never cut off.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

    // The book-service root address from the settings, ending in "/".
    static std::string baseURL();
    // `path` resolved against the base address; an absolute http(s) address stays.
    static std::string absoluteURL(const std::string& path);
    // Sends `request` on `client` and maps the reply; shared by both book-service clients.
    static void send(net::HttpClient& client, const DUVORequest::Pointer& request, double idleTimeoutSeconds,
        ResponseBlock responseBlock);

private:
    DUVONetworkAPIClient() = default;

    net::HttpClient m_client;
    unsigned long m_cachePolicy = 0;
    double m_timeoutInterval = kDefaultTimeoutSeconds;
};
