// PaymentQueue stands in for the platform's in-app purchase service: product
// lookup, whether payments are allowed, the queue of payments with its
// observers, and the app's signed receipt. A purchase is committed to a private
// file under Library before any observer hears of it, and stays there until
// the app finishes it, so a transaction a crash left unfinished is delivered
// again to the first observer of the next run. That file is never written
// over when it cannot be read: it is set aside first, and what can be read of
// it is kept. Each change is applied to the file as it is on disk, under a
// lock, so two queues on one home keep each other's purchases. What a payment
// ends in comes from settings (per product) or from the user, through the
// confirmation the app installs. Main thread; every report comes after the
// call that caused it.
#pragma once

#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/services/ReceiptKey.h"

#include <filesystem>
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
    // The buyer's account on the app's service, as the payment named it; the
    // receipt lists it with the transaction.
    std::string applicationUsername;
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
    // "purchased", "failed", "cancelled", "delayed" (purchased after
    // kDelaySeconds), "deferred" (waits for an approval that does not come, and
    // fails after kDeferredTimeoutSeconds) or "deferred:<outcome>" (approved or
    // refused after kDelaySeconds); a product without one asks the user.
    static constexpr foundation::Setting kProductsSetting { "iap_products",
        R"([{"id":"com.reader.coins.6","title":"600阅读币","price":"6"},)"
        R"({"id":"com.reader.coins.30","title":"3000阅读币","price":"30"},)"
        R"({"id":"com.reader.coins.98","title":"9800阅读币","price":"98"},)"
        R"({"id":"com.reader.vip.month","title":"包月VIP","price":"25"}])" };
    static constexpr foundation::Setting kOutcomesSetting { "iap_outcomes", "{}" };
    static constexpr foundation::Setting kCanMakePaymentsSetting { "iap_can_make_payments", "1" };
    static constexpr foundation::Setting kLookupFailsSetting { "iap_lookup_fails", "0" };
    // The key the receipts are signed with (HMAC-SHA-256); the book service checks with the same.
    static constexpr foundation::Setting kReceiptKeySetting = services::kReceiptKeySetting;
    static constexpr double kDelaySeconds = 2;
    static constexpr double kDeferredTimeoutSeconds = 300;
    static constexpr const char* kFolderName = "StoreKit";
    static constexpr const char* kFileName = "queue.json";

    // What the last reading of the file found. A file that could not be read,
    // or not read whole, is moved to setAsideAt ("queue-damaged-<UTC time>.json"
    // beside it); empty when that failed (or the lock beside it cannot be
    // made), and then nothing is written over it (purchases fail, finishing
    // fails) until it can be moved.
    struct FileReport {
        enum class Problem { None, Unreadable, Damaged };
        Problem problem = Problem::None;
        std::filesystem::path setAsideAt;
        std::size_t recovered = 0; // whole entries kept from it
    };

    // Answers whether the user confirms buying the product.
    using Confirmer = std::function<void(const Product& product, std::function<void(bool)> answer)>;

    static PaymentQueue& defaultQueue();
    static bool canMakePayments();
    // The lookup's answer, after the call; nothing when the lookup failed.
    static void requestProducts(
        const std::set<std::string>& identifiers, std::function<void(std::optional<ProductsResponse>)> done);

    // The app's receipt: {"payload": JSON text of {"in_app": [{"transaction_id",
    // "product_id", "purchase_date", "app_account"}]}, "signature": HMAC of the
    // payload}. It lists the paid transactions not finished yet, so it stays as
    // small as the queue; empty when there are none or it cannot be signed.
    [[nodiscard]] std::string appStoreReceipt();
    // The HMAC of a receipt's payload; nothing when there is no key or the
    // HMAC fails, so no receipt is ever signed with nothing.
    [[nodiscard]] static std::optional<std::string> receiptSignature(
        const std::string& key, const std::string& payload);
    // Checks a receipt made by appStoreReceipt with `key`; its entries, or nothing.
    [[nodiscard]] static std::optional<foundation::Value> verifiedReceiptEntries(
        const std::string& receipt, const std::string& key);

    // Buys one of the product for the account `applicationUsername`; the
    // observers hear Purchasing, then the outcome.
    void addPayment(const Product& product, const std::string& applicationUsername = {});
    void addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer);
    void removeTransactionObserver(const PaymentTransactionObserver* observer);
    // Takes the transaction out of the queue for good; false when it was not
    // there or the file could not be written (it is then delivered again).
    [[nodiscard]] bool finishTransaction(const PaymentTransaction& transaction);
    // The transactions not finished yet.
    [[nodiscard]] std::vector<PaymentTransaction> transactions();
    [[nodiscard]] const FileReport& fileReport() const { return m_fileReport; }

    void setConfirmer(Confirmer confirmer) { m_confirmer = std::move(confirmer); }

private:
    PaymentQueue() = default;
    struct Reading;
    void loadIfHomeChanged();
    Reading readFile();
    bool setAside(FileReport::Problem problem, std::size_t recovered);
    // Applies one change to the file as it is on disk, under the lock.
    bool commit(const PaymentTransaction* added, const std::string& removedIdentifier);
    void deliver(const std::vector<PaymentTransaction>& transactions);
    void settle(PaymentTransaction transaction, std::string outcome);

    unsigned long long m_generation = ~0ull;
    std::vector<PaymentTransaction> m_unfinished;
    FileReport m_fileReport;
    bool m_rewriteAll = false; // the file lost entries this queue still holds
    std::vector<std::weak_ptr<PaymentTransactionObserver>> m_observers;
    Confirmer m_confirmer;
};

} // namespace services
