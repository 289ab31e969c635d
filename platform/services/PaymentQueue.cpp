#include "platform/services/PaymentQueue.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/ServiceCalls.h"

#include <algorithm>
#include <random>

namespace services {

using foundation::Value;
using foundation::ValueReading;

namespace {

    Value parsedSetting(const foundation::Setting& setting)
    {
        Value value = Value::parse(foundation::Settings::shared().string(setting), nullptr, false);
        return value.is_discarded() ? Value() : value;
    }

    std::vector<Product> catalogue()
    {
        std::vector<Product> products;
        Value list = parsedSetting(PaymentQueue::kProductsSetting);
        if (!list.is_array())
            return products;
        for (const auto& entry : list) {
            products.push_back(Product { ValueReading::textForKey(entry, "id").value_or(""),
                ValueReading::textForKey(entry, "title").value_or(""),
                ValueReading::textForKey(entry, "price").value_or("") });
        }
        return products;
    }

    std::string outcomeFor(const std::string& productIdentifier)
    {
        Value outcomes = parsedSetting(PaymentQueue::kOutcomesSetting);
        if (auto own = ValueReading::textForKey(outcomes, productIdentifier))
            return *own;
        return ValueReading::textForKey(outcomes, "*").value_or("");
    }

    std::string newTransactionIdentifier()
    {
        // Unique across runs and homes: the book service keys its ledger on it.
        static std::mt19937_64 random { std::random_device {}() };
        static const char* digits = "0123456789ABCDEF";
        std::string id = "T";
        auto bits = random();
        for (int i = 0; i < 16; ++i, bits >>= 4)
            id += digits[bits & 15];
        return id;
    }

    Value toValue(const PaymentTransaction& transaction)
    {
        return Value { { "id", transaction.transactionIdentifier },
            { "product", transaction.productIdentifier },
            { "state", static_cast<int>(transaction.transactionState) },
            { "date", transaction.transactionDate } };
    }

    PaymentTransaction fromValue(const Value& value)
    {
        PaymentTransaction transaction;
        transaction.transactionIdentifier = ValueReading::textForKey(value, "id").value_or("");
        transaction.productIdentifier = ValueReading::textForKey(value, "product").value_or("");
        transaction.transactionState
            = static_cast<TransactionState>(ValueReading::integerForKey(value, "state"));
        const Value* date = ValueReading::member(value, "date");
        transaction.transactionDate = date && date->is_number() ? date->get<double>() : 0;
        return transaction;
    }

    std::filesystem::path queueFile()
    {
        return foundation::AppHome::library() / PaymentQueue::kFolderName / PaymentQueue::kFileName;
    }

} // namespace

PaymentQueue& PaymentQueue::defaultQueue()
{
    static PaymentQueue queue;
    queue.loadIfHomeChanged();
    return queue;
}

bool PaymentQueue::canMakePayments()
{
    return foundation::Settings::shared().string(kCanMakePaymentsSetting) != "0";
}

void PaymentQueue::requestProducts(
    const std::set<std::string>& identifiers, std::function<void(std::optional<ProductsResponse>)> done)
{
    ServiceCalls::record({ "payments", "requestProducts", {} });
    std::optional<ProductsResponse> response;
    if (foundation::Settings::shared().string(kLookupFailsSetting) != "1") {
        response.emplace();
        auto known = catalogue();
        for (const auto& identifier : identifiers) {
            auto found = std::find_if(known.begin(), known.end(),
                [&](const Product& product) { return product.productIdentifier == identifier; });
            if (found != known.end())
                response->products.push_back(*found);
            else
                response->invalidProductIdentifiers.push_back(identifier);
        }
    }
    foundation::Queue::main().async([done = std::move(done), response] {
        if (done)
            done(response);
    });
}

void PaymentQueue::loadIfHomeChanged()
{
    const auto generation = foundation::AppHome::generation();
    if (generation == m_generation)
        return;
    m_generation = generation;
    m_receipt = Value::array();
    m_unfinished.clear();
    auto text = foundation::AtomicFile::read(queueFile());
    if (!text)
        return;
    Value saved = Value::parse(*text, nullptr, false);
    if (saved.is_discarded() || !saved.is_object()) {
        foundation::Log::error("PaymentQueue: the queue file cannot be read");
        return;
    }
    if (const Value* receipt = ValueReading::member(saved, "receipt"); receipt && receipt->is_array())
        m_receipt = *receipt;
    if (const Value* unfinished = ValueReading::member(saved, "unfinished");
        unfinished && unfinished->is_array()) {
        for (const auto& entry : *unfinished)
            m_unfinished.push_back(fromValue(entry));
    }
}

bool PaymentQueue::save()
{
    Value unfinished = Value::array();
    for (const auto& transaction : m_unfinished) {
        // Only a purchase must outlive the run; a failure is reported again at most.
        if (transaction.transactionState == TransactionState::Purchased)
            unfinished.push_back(toValue(transaction));
    }
    Value saved { { "receipt", m_receipt }, { "unfinished", unfinished } };
    if (foundation::AtomicFile::write(queueFile(), saved.dump()))
        return true;
    foundation::Log::error("PaymentQueue: the queue file was not written");
    return false;
}

std::string PaymentQueue::appStoreReceipt()
{
    if (m_receipt.empty())
        return {};
    const std::string payload = Value { { "in_app", m_receipt } }.dump();
    const std::string key = foundation::Settings::shared().string(kReceiptKeySetting);
    return Value {
        { "payload", payload }, { "signature", foundation::Crypto::hmacSha256Hex(key, payload) }
    }.dump();
}

std::optional<Value> PaymentQueue::verifiedReceiptEntries(const std::string& receipt, const std::string& key)
{
    Value parsed = Value::parse(receipt, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    auto payload = ValueReading::textForKey(parsed, "payload");
    auto signature = ValueReading::textForKey(parsed, "signature");
    if (!payload || !signature
        || !foundation::Crypto::equalInConstantTime(
            foundation::Crypto::hmacSha256Hex(key, *payload), *signature))
        return std::nullopt;
    Value body = Value::parse(*payload, nullptr, false);
    const Value* entries = body.is_discarded() ? nullptr : ValueReading::member(body, "in_app");
    if (!entries || !entries->is_array())
        return std::nullopt;
    return *entries;
}

void PaymentQueue::addPayment(const Product& product)
{
    ServiceCalls::record({ "payments", "addPayment", {} });
    PaymentTransaction transaction;
    transaction.transactionIdentifier = newTransactionIdentifier();
    transaction.productIdentifier = product.productIdentifier;
    transaction.transactionDate = foundation::Date::now().timeIntervalSince1970;
    m_unfinished.push_back(transaction);
    deliver({ transaction });

    const std::string outcome = outcomeFor(product.productIdentifier);
    if (outcome == "delayed") {
        foundation::dispatchAfter(kDelaySeconds, foundation::Queue::main(),
            [transaction] { defaultQueue().settle(transaction, "purchased"); });
    } else if (!outcome.empty()) {
        foundation::Queue::main().async(
            [transaction, outcome] { defaultQueue().settle(transaction, outcome); });
    } else if (m_confirmer) {
        m_confirmer(product, [transaction](bool confirmed) {
            defaultQueue().settle(transaction, confirmed ? "purchased" : "cancelled");
        });
    } else {
        foundation::Queue::main().async([transaction] { defaultQueue().settle(transaction, "cancelled"); });
    }
}

void PaymentQueue::settle(PaymentTransaction transaction, const std::string& outcome)
{
    auto kept = std::find_if(m_unfinished.begin(), m_unfinished.end(), [&](const PaymentTransaction& t) {
        return t.transactionIdentifier == transaction.transactionIdentifier;
    });
    if (kept == m_unfinished.end() || kept->transactionState != TransactionState::Purchasing)
        return; // the home changed under it, or it was settled already
    if (outcome == "purchased") {
        kept->transactionState = TransactionState::Purchased;
        m_receipt.push_back(Value { { "transaction_id", kept->transactionIdentifier },
            { "product_id", kept->productIdentifier }, { "purchase_date", kept->transactionDate } });
        if (!save()) {
            // Not paid: nothing reached the file, so nothing may be delivered as bought.
            m_receipt.erase(m_receipt.size() - 1);
            kept->transactionState = TransactionState::Failed;
        }
    } else if (outcome == "deferred") {
        kept->transactionState = TransactionState::Deferred;
    } else {
        kept->transactionState = TransactionState::Failed;
        kept->errorCode = outcome == "cancelled" ? PaymentTransaction::kPaymentCancelled
                                                 : PaymentTransaction::kUnknownError;
    }
    deliver({ *kept });
}

void PaymentQueue::deliver(const std::vector<PaymentTransaction>& transactions)
{
    auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock())
            observer->paymentQueueUpdatedTransactions(transactions);
    }
}

void PaymentQueue::addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer)
{
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                          [&](const auto& weak) {
                              auto live = weak.lock();
                              return !live || live == observer;
                          }),
        m_observers.end());
    m_observers.push_back(observer);
    std::vector<PaymentTransaction> waiting;
    for (const auto& transaction : m_unfinished) {
        if (transaction.transactionState != TransactionState::Purchasing
            && transaction.transactionState != TransactionState::Deferred)
            waiting.push_back(transaction);
    }
    if (waiting.empty())
        return;
    std::weak_ptr<PaymentTransactionObserver> weak = observer;
    foundation::Queue::main().async([weak, waiting] {
        // Only what is still unfinished when the delivery runs.
        std::vector<PaymentTransaction> still;
        auto current = defaultQueue().transactions();
        for (const auto& transaction : waiting) {
            if (std::any_of(current.begin(), current.end(), [&](const PaymentTransaction& t) {
                    return t.transactionIdentifier == transaction.transactionIdentifier;
                }))
                still.push_back(transaction);
        }
        if (auto observer = weak.lock(); observer && !still.empty())
            observer->paymentQueueUpdatedTransactions(still);
    });
}

void PaymentQueue::removeTransactionObserver(const PaymentTransactionObserver* observer)
{
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                          [&](const auto& weak) {
                              auto live = weak.lock();
                              return !live || live.get() == observer;
                          }),
        m_observers.end());
}

bool PaymentQueue::finishTransaction(const PaymentTransaction& transaction)
{
    auto found = std::find_if(m_unfinished.begin(), m_unfinished.end(), [&](const PaymentTransaction& t) {
        return t.transactionIdentifier == transaction.transactionIdentifier;
    });
    if (found == m_unfinished.end() || found->transactionState == TransactionState::Purchasing)
        return false;
    PaymentTransaction removed = *found;
    m_unfinished.erase(found);
    if (removed.transactionState == TransactionState::Purchased && !save()) {
        m_unfinished.push_back(removed);
        return false;
    }
    auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock())
            observer->paymentQueueRemovedTransactions({ removed });
    }
    return true;
}

std::vector<PaymentTransaction> PaymentQueue::transactions() { return m_unfinished; }

} // namespace services
