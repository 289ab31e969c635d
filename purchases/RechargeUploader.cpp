#include "purchases/RechargeUploader.h"

#include "account/DUVOApplication.h"
#include "account/UserBalance.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"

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

    // Only a confirmation the service names ends a paid order; a status that
    // merely reads as 1 ("1abc", true, 1.5) or one without a whole balance
    // keeps it for the next run.
    const std::optional<std::int64_t> balance = RechargeOrderHelper::confirmedBalance(*response);
    bool settle = balance.has_value();
    for (const auto& waiter : waiters)
        settle = settle || (waiter.settleFinal && RechargeOrderHelper::isFinalAnswer(*response));
    if (balance) {
        // Only for the account that sent it, and never over a newer balance.
        if (UserBalance::take(response->balanceAsked(), *balance)) {
            DUVOApplication::sharedApplication().persistentUser();
            foundation::NotificationCenter::defaultCenter().post(kBalanceChangedNotification);
        }
    } else if (!response->error() && response->retCode() == 1) {
        foundation::Log::warning(
            "Recharge: an answer that reads as a confirmation but names none; the order stays");
    }
    // Each caller hears in a job of its own: one that throws stops no other.
    auto tell = [waiters, response](bool) {
        for (const auto& waiter : waiters) {
            if (waiter.done)
                foundation::Queue::main().async([done = waiter.done, response] { done(response); });
        }
    };
    if (!settle) {
        tell(true);
        return;
    }
    RechargeOrderHelper::saveOrderWithTranscationIdentifier(
        order.transationIdentifier, order.productIdentifier, order.recipt, true, tell);
}
