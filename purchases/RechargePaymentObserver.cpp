#include "purchases/RechargePaymentObserver.h"

#include "account/DUVOApplication.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/RechargeUploader.h"
#include "shell/Commons.h"

#include <utility>

using services::PaymentQueue;
using services::PaymentTransaction;
using services::TransactionState;

namespace {

std::shared_ptr<RechargePaymentObserver>& instance()
{
    static auto observer = std::make_shared<RechargePaymentObserver>();
    return observer;
}

} // namespace

RechargePaymentObserver& RechargePaymentObserver::shared() { return *instance(); }

void RechargePaymentObserver::install() { PaymentQueue::defaultQueue().addTransactionObserver(instance()); }

void RechargePaymentObserver::addPayment(const services::Product& product,
    std::weak_ptr<RechargeListener> listener, std::shared_ptr<LoadingIndicator> indicator)
{
    m_nextListener = std::move(listener);
    m_nextIndicator = std::move(indicator);
    // The receipt names the buyer, so the service credits no one else.
    auto user = DUVOApplication::sharedApplication().user();
    PaymentQueue::defaultQueue().addPayment(product, std::to_string(user ? user->passid : 0));
    m_nextListener.reset();
    // No transaction took it: nothing would end it.
    if (auto left = std::exchange(m_nextIndicator, nullptr))
        left->end();
}

void RechargePaymentObserver::paymentQueueUpdatedTransactions(
    const std::vector<PaymentTransaction>& transactions)
{
    for (const auto& transaction : transactions) {
        const auto& id = transaction.transactionIdentifier;
        switch (transaction.transactionState) {
        case TransactionState::Purchasing:
            if (!m_nextListener.expired())
                m_listeners[id] = m_nextListener;
            if (m_nextIndicator)
                m_indicators[id] = std::exchange(m_nextIndicator, nullptr);
            break;
        case TransactionState::Purchased:
            purchased(transaction);
            break;
        case TransactionState::Failed: {
            if (!PaymentQueue::defaultQueue().finishTransaction(transaction))
                foundation::Log::error("Recharge: a failed payment could not be finished");
            const int code = transaction.errorCode;
            finished(id, [code](RechargeListener& listener) { listener.rechargeFailed(code); });
            break;
        }
        case TransactionState::Restored:
            if (!PaymentQueue::defaultQueue().finishTransaction(transaction))
                foundation::Log::error("Recharge: a restored payment could not be finished");
            finished(id, [](RechargeListener& listener) { listener.rechargeRestored(); });
            break;
        case TransactionState::Deferred:
            // Not the end: the page is told, and still hears how it ends. The
            // indicator takes every touch, so it does not wait for the approval.
            endIndicator(id);
            if (auto found = m_listeners.find(id); found != m_listeners.end())
                if (auto listener = found->second.lock())
                    listener->rechargeDeferred();
            break;
        }
    }
}

void RechargePaymentObserver::purchased(const PaymentTransaction& transaction)
{
    const auto id = transaction.transactionIdentifier;
    if (!m_handling.insert(id).second)
        return; // delivered again while it is being handled
    const std::string receipt = PaymentQueue::defaultQueue().appStoreReceipt();
    if (receipt.empty()) {
        // Nothing could credit it: it stays queued for a run that can sign its receipt.
        foundation::Log::error("Recharge: a paid transaction has no receipt; it stays in the payment queue");
        finished(id, [](RechargeListener& listener) { listener.rechargeNotStored(); });
        return;
    }
    // Filed under the account that paid, whoever is signed in now.
    RechargeOrder order { transaction.productIdentifier, id, foundation::Crypto::base64Encode(receipt),
        RechargeOrderHelper::buyerOf(transaction.applicationUsername) };
    // A new pending order makes the next launch's retry run, whatever the date
    // of the last one: the mark goes before the order is stored (a crash in
    // between leaves no mark) and again once it is (a run that listed its
    // orders before the order was in the file marks no day).
    BatchUploadFailedRechargeOrderHelper::orderPending();
    // The order is in the file before the transaction leaves the queue: a
    // crash in between delivers the transaction again, never loses it.
    RechargeOrderHelper::storeOrder(order, [order, transaction](bool saved) {
        if (saved)
            BatchUploadFailedRechargeOrderHelper::orderPending();
        auto& self = shared();
        if (!saved) {
            foundation::Log::error(
                "Recharge: a paid order could not be stored; it stays in the payment queue");
            self.finished(transaction.transactionIdentifier,
                [](RechargeListener& listener) { listener.rechargeNotStored(); });
            return;
        }
        // Not finished: it stays in the queue and comes again at the next
        // launch; the stored order and its upload go on, credited once.
        if (!PaymentQueue::defaultQueue().finishTransaction(transaction))
            foundation::Log::error("Recharge: a paid transaction could not be finished; it stays queued");
        self.send(order);
    });
}

void RechargePaymentObserver::send(const RechargeOrder& order)
{
    // Another account's payment (the app was signed out or switched since):
    // it waits for a retry run of its buyer, the only one that sends it.
    if (order.other1 != RechargeOrderHelper::currentBuyer()) {
        finished(order.transationIdentifier, [](RechargeListener&) {});
        return;
    }
    if (!Commons::isNetworkReachabilityShowNoMessage()) {
        finished(
            order.transationIdentifier, [](RechargeListener& listener) { listener.rechargeNotReachable(); });
        return;
    }
    RechargeUploader::shared().upload(order, false, [order](std::shared_ptr<DUVOResponse> response) {
        auto& self = shared();
        if (!response->error() && response->retCode() == 0 && response->errorCode() == kResubmitCode
            && self.m_submitIndex < kMaxResubmissions) {
            ++self.m_submitIndex;
            RechargeOrderHelper::storeOrder(order, [order](bool) { shared().send(order); });
            return;
        }
        if (RechargeOrderHelper::confirmedBalance(*response))
            self.m_submitIndex = 0;
        const bool refused = !response->error() && response->retCode() == 0;
        self.finished(
            order.transationIdentifier,
            [response](RechargeListener& listener) { listener.rechargeAnswered(*response); },
            refused ? kRefusalIndicatorSeconds : 0);
    });
}

void RechargePaymentObserver::endIndicator(const std::string& transactionIdentifier, double afterSeconds)
{
    if (auto found = m_indicators.find(transactionIdentifier); found != m_indicators.end()) {
        found->second->end(afterSeconds);
        m_indicators.erase(found);
    }
}

void RechargePaymentObserver::finished(const std::string& transactionIdentifier,
    const std::function<void(RechargeListener&)>& tell, double indicatorSeconds)
{
    m_handling.erase(transactionIdentifier);
    endIndicator(transactionIdentifier, indicatorSeconds);
    auto found = m_listeners.find(transactionIdentifier);
    if (found == m_listeners.end())
        return;
    auto listener = found->second.lock();
    m_listeners.erase(found);
    if (listener)
        tell(*listener);
}
