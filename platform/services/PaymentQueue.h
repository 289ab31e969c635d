// PaymentQueue stands in for the platform's in-app purchase service: product
// lookup, whether payments are allowed, the queue of payments with its
// observers, and the app's signed receipt. A purchase is committed to a private
// file under Library (together with the receipt entry that lists it) before
// any observer hears of it, and stays there until the app finishes it, so a
// transaction a crash left unfinished is delivered again to the first
// observer of the next run. What a payment ends in comes from settings (per
// product) or from the user, through the confirmation the app installs.
// Main thread; every report comes after the call that caused it.
#pragma once

#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace services {

struct Product {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string price; // in yuan, as text
};

struct ProductsResponse {
    std::vector<Product> products;
    std::vector<std::string> invalidProductIdentifiers;
};

enum class TransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3, Deferred = 4 };

struct PaymentTransaction {
    static constexpr int kPaymentCancelled = 2;
    static constexpr int kUnknownError = 0;

    std::string transactionIdentifier;
    std::string productIdentifier;
    TransactionState transactionState = TransactionState::Purchasing;
    int errorCode = kUnknownError; // for Failed
    double transactionDate = 0; // seconds since 1970
};

class PaymentTransactionObserver {
public:
    virtual ~PaymentTransactionObserver() = default;
    virtual void paymentQueueUpdatedTransactions(const std::vector<PaymentTransaction>& transactions) = 0;
    // After finishTransaction took them out of the queue (and its file).
    virtual void paymentQueueRemovedTransactions(const std::vector<PaymentTransaction>&) { }
};

class PaymentQueue {
public:
    // Settings of the stand-in. Products: a JSON array of {"id", "title",
    // "price"}. Outcomes: a JSON object from product id (or "*") to
    // "purchased", "failed", "cancelled", "deferred" or "delayed" (purchased
    // after kDelaySeconds); a product without one asks the user.
    static constexpr foundation::Setting kProductsSetting { "iap_products",
        R"([{"id":"com.reader.coins.6","title":"600阅读币","price":"6"},)"
        R"({"id":"com.reader.coins.30","title":"3000阅读币","price":"30"},)"
        R"({"id":"com.reader.coins.98","title":"9800阅读币","price":"98"},)"
        R"({"id":"com.reader.vip.month","title":"包月VIP","price":"25"}])" };
    static constexpr foundation::Setting kOutcomesSetting { "iap_outcomes", "{}" };
    static constexpr foundation::Setting kCanMakePaymentsSetting { "iap_can_make_payments", "1" };
    static constexpr foundation::Setting kLookupFailsSetting { "iap_lookup_fails", "0" };
    // The key the receipts are signed with (HMAC-SHA-256); the book service checks with the same.
    static constexpr foundation::Setting kReceiptKeySetting { "iap_receipt_key", "reader-receipt-2016" };
    static constexpr double kDelaySeconds = 2;
    static constexpr const char* kFolderName = "StoreKit";
    static constexpr const char* kFileName = "queue.json";

    // Answers whether the user confirms buying the product.
    using Confirmer = std::function<void(const Product& product, std::function<void(bool)> answer)>;

    static PaymentQueue& defaultQueue();
    static bool canMakePayments();
    // The lookup's answer, after the call; nothing when the lookup failed.
    static void requestProducts(
        const std::set<std::string>& identifiers, std::function<void(std::optional<ProductsResponse>)> done);

    // The app's receipt: {"payload": JSON text of {"in_app": [{"transaction_id",
    // "product_id", "purchase_date"}]}, "signature": HMAC of the payload}; empty
    // before the first purchase. Grows with each purchase.
    std::string appStoreReceipt();
    // Checks a receipt made by appStoreReceipt with `key`; its entries, or nothing.
    static std::optional<foundation::Value> verifiedReceiptEntries(
        const std::string& receipt, const std::string& key);

    // Buys one of the product; the observers hear Purchasing, then the outcome.
    void addPayment(const Product& product);
    void addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer);
    void removeTransactionObserver(const PaymentTransactionObserver* observer);
    // Takes the transaction out of the queue for good; false when it was not
    // there or the file could not be written (it is then delivered again).
    bool finishTransaction(const PaymentTransaction& transaction);
    // The transactions not finished yet.
    std::vector<PaymentTransaction> transactions();

    void setConfirmer(Confirmer confirmer) { m_confirmer = std::move(confirmer); }

private:
    PaymentQueue() = default;
    void loadIfHomeChanged();
    bool save();
    void deliver(const std::vector<PaymentTransaction>& transactions);
    void settle(PaymentTransaction transaction, const std::string& outcome);

    unsigned long long m_generation = ~0ull;
    foundation::Value m_receipt = foundation::Value::array();
    std::vector<PaymentTransaction> m_unfinished;
    std::vector<std::weak_ptr<PaymentTransactionObserver>> m_observers;
    Confirmer m_confirmer;
};

} // namespace services
