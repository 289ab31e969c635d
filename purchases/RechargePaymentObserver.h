// RechargePaymentObserver is the app's one observer of the payment queue,
// registered at start-up, so a transaction a crash left unfinished is
// handled at the next launch and no two pages handle one transaction. A paid
// transaction becomes a stored pending order of the account that paid first;
// only once that order is in the file is the transaction finished, and then
// its receipt goes to the book service (RechargeUploader) if that account is
// signed in (else its own next launch sends it). Code 55 sends the receipt again, up to
// five times until a recharge is confirmed. The page that asked for a
// payment hears how it ended (RechargeListener, held weakly); transactions of
// an earlier run end silently. The payment's indicator is the observer's, so
// it ends with the payment whether or not the page is still there. Main
// thread.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "platform/services/PaymentQueue.h"
#include "purchases/RechargeOrderHelper.h"
#include "shellui/LoadingIndicator.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class RechargeListener {
public:
    virtual ~RechargeListener() = default;
    // The payment failed; errorCode 2 when the user cancelled it.
    virtual void rechargeFailed(int errorCode) = 0;
    virtual void rechargeRestored() { }
    // The payment waits for an approval; it may still end later.
    virtual void rechargeDeferred() { }
    // Paid and stored, but there is no network to send the receipt.
    virtual void rechargeNotReachable() = 0;
    // Paid, but the pending order could not be stored: the transaction stays
    // unfinished and is handled again at the next launch.
    virtual void rechargeNotStored() = 0;
    // The book service's last answer (after any resubmissions).
    virtual void rechargeAnswered(const DUVOResponse& response) = 0;
};

class RechargePaymentObserver : public services::PaymentTransactionObserver {
public:
    static constexpr int kResubmitCode = 55;
    static constexpr int kMaxResubmissions = 5;

    static RechargePaymentObserver& shared();
    // Registers the observer with the payment queue (again after a home change).
    static void install();

    static constexpr double kRefusalIndicatorSeconds = 2;

    // Buys the product; `listener` hears how this payment ends. `indicator`
    // ends with the payment: at once, or kRefusalIndicatorSeconds after a
    // refusal, whose message shows that long.
    void addPayment(const services::Product& product, std::weak_ptr<RechargeListener> listener,
        std::shared_ptr<LoadingIndicator> indicator = nullptr);
    // Transactions being stored or sent now.
    bool isBusy() const { return !m_handling.empty(); }
    int submitIndex() const { return m_submitIndex; }

    void paymentQueueUpdatedTransactions(
        const std::vector<services::PaymentTransaction>& transactions) override;

private:
    void purchased(const services::PaymentTransaction& transaction);
    void send(const RechargeOrder& order);
    void finished(const std::string& transactionIdentifier,
        const std::function<void(RechargeListener&)>& tell, double indicatorSeconds = 0);
    void endIndicator(const std::string& transactionIdentifier, double afterSeconds = 0);

    std::set<std::string> m_handling;
    std::map<std::string, std::weak_ptr<RechargeListener>> m_listeners;
    std::map<std::string, std::shared_ptr<LoadingIndicator>> m_indicators;
    std::weak_ptr<RechargeListener> m_nextListener;
    std::shared_ptr<LoadingIndicator> m_nextIndicator;
    int m_submitIndex = 0;
};
