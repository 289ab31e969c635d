#include "purchases/RechargeUploader.h"

#include "account/DUVOApplication.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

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
        return; // joins the request under way or waiting
    m_waiting.push_back(order);
    if (!m_sending)
        sendNext();
}

void RechargeUploader::sendNext()
{
    m_sending = !m_waiting.empty();
    if (!m_sending)
        return;
    const RechargeOrder order = m_waiting.front();
    m_waiting.pop_front();
    auto request = DUVORequest::postPayDataToServer(order.recipt, order.transationIdentifier,
        order.productIdentifier.empty() ? std::nullopt : std::optional<std::string>(order.productIdentifier));
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        request, [order](std::shared_ptr<DUVOResponse> response) {
            // Its balance is taken before the next order goes.
            shared().answered(order, std::move(response));
            shared().sendNext();
        });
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
        auto& application = DUVOApplication::sharedApplication();
        if (auto user = application.user()) {
            user->currency_total = *balance;
            application.persistentUser();
        }
        foundation::NotificationCenter::defaultCenter().post(kBalanceChangedNotification);
    } else if (!response->error() && response->retCode() == 1) {
        foundation::Log::warning(
            "Recharge: an answer that reads as a confirmation but names none; the order stays");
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
