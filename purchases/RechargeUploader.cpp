#include "purchases/RechargeUploader.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueReading.h"

RechargeUploader& RechargeUploader::shared()
{
    static RechargeUploader uploader;
    return uploader;
}

void RechargeUploader::upload(const RechargeOrder& order, bool settleFinal, Done done)
{
    auto& waiters = m_inFlight[order.transationIdentifier];
    waiters.push_back(Waiter { settleFinal, std::move(done) });
    if (waiters.size() > 1)
        return; // joins the request under way
    auto request = DUVORequest::postPayDataToServer(order.recipt, order.transationIdentifier,
        order.productIdentifier.empty() ? std::nullopt : std::optional<std::string>(order.productIdentifier));
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(request,
        [order](std::shared_ptr<DUVOResponse> response) { shared().answered(order, std::move(response)); });
}

void RechargeUploader::answered(const RechargeOrder& order, std::shared_ptr<DUVOResponse> response)
{
    auto found = m_inFlight.find(order.transationIdentifier);
    if (found == m_inFlight.end())
        return;
    std::vector<Waiter> waiters = std::move(found->second);
    m_inFlight.erase(found);
    if (!response)
        response = std::make_shared<DUVOResponse>(foundation::Value());

    const bool confirmed = !response->error() && response->retCode() == 1;
    bool settle = confirmed;
    for (const auto& waiter : waiters)
        settle = settle || (waiter.settleFinal && RechargeOrderHelper::isFinalAnswer(*response));
    if (confirmed) {
        auto& application = DUVOApplication::sharedApplication();
        const auto* data = response->objectData();
        if (auto user = application.user();
            user && data && foundation::ValueReading::member(*data, "currency")) {
            user->currency_total = foundation::ValueReading::integerForKey(*data, "currency");
            application.persistentUser();
        }
        foundation::NotificationCenter::defaultCenter().post(kBalanceChangedNotification);
    }
    auto tell = [waiters, response](bool) {
        for (const auto& waiter : waiters) {
            if (waiter.done)
                waiter.done(response);
        }
    };
    if (!settle) {
        tell(true);
        return;
    }
    RechargeOrderHelper::saveOrderWithTranscationIdentifier(
        order.transationIdentifier, order.productIdentifier, order.recipt, true, tell);
}
