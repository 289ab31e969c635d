#include "bookdata/DUVOMKNetworkAPIClient.h"

#include "bookdata/DUVONetworkAPIClient.h"
#include "platform/net/HttpClient.h"
#include "shell/Commons.h"

DUVOMKNetworkAPIClient& DUVOMKNetworkAPIClient::sharedClient()
{
    static DUVOMKNetworkAPIClient client;
    return client;
}

void DUVOMKNetworkAPIClient::startPublicRequest(
    const DUVORequest::Pointer& request, ResponseBlock responseBlock)
{
    // Runs the no-network notice the app installed (the toast).
    if (!Commons::isNetworkReachability()) {
        auto response = std::make_shared<DUVOResponse>(foundation::Value());
        response->setError(net::HttpError { kNotReachableErrorDomain, kNotReachableErrorCode, {} });
        if (responseBlock)
            responseBlock(response);
        return;
    }
    // The session lives on in its running task until the request has ended.
    net::HttpClient session;
    DUVONetworkAPIClient::send(session, request, m_timeoutInterval, std::move(responseBlock));
}
