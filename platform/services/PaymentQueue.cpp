/*
 * Takes a payment from request to signed receipt. addPayment puts a Purchasing transaction in
 * m_unfinished and tells the observers; settle later moves it to Purchased, Failed or Deferred.
 * Only Purchased entries go to disk: commit rereads the file under a lock, applies one change and
 * writes the result, and finishTransaction takes entries out the same way. Delayed callbacks reach
 * the queue through defaultQueue, which reloads when the app home's generation changes, so an
 * answer meant for an earlier home finds nothing to settle.
 */
#include "platform/services/PaymentQueue.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/DamagedFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/PaymentQueueFile.h"
#include "platform/services/ServiceCalls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <istream>
#include <random>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace services {

using foundation::Value;
using foundation::ValueReading;

namespace {

    Value parsedSetting(const foundation::Setting& setting)
    {
        // Text that is not JSON gives a null Value instead of an exception, so catalogue() then
        // finds no array and returns no products.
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
        // The product's own entry wins over "*": with {"a":"failed","*":"purchased"}, a gets
        // "failed" and b gets "purchased". Empty text means nothing is configured, which sends
        // addPayment on to the confirmer.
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
        // Uses the 64 random bits four at a time, lowest first, giving "T" and 16 hex digits; bits
        // that end in 2F start the identifier with "TF2".
        for (int i = 0; i < 16; ++i, bits >>= 4)
            id += digits[bits & 15];
        return id;
    }

    std::filesystem::path queueFolder() { return foundation::AppHome::library() / PaymentQueue::kFolderName; }
    std::filesystem::path queueFile() { return queueFolder() / PaymentQueue::kFileName; }

    // Queues of two processes on one home take turns reading and writing the file.
    using QueueLock = foundation::AtomicFile::Lock;

    // Hands the JSON reader a file's bytes as they are read, and tells a read
    // error from the file's end.
    class FileReader : public std::streambuf {
    public:
        // Borrows the descriptor: readFile opens and closes it, and it must stay open while the
        // stream is being read.
        explicit FileReader(int fd)
            : m_fd(fd)
        {
        }
        bool failed() const { return m_failed; }

    protected:
        int_type underflow() override
        {
            for (;;) {
                const ssize_t got = ::read(m_fd, m_buffer, sizeof m_buffer);
                // A signal interrupted the read before any byte arrived; trying again keeps this
                // from counting as a read error.
                if (got < 0 && errno == EINTR)
                    continue;
                // Zero is the end of the file and a negative count an error. The parser sees the
                // same end of input for both, so m_failed is what tells them apart.
                if (got <= 0) {
                    m_failed = got < 0;
                    return traits_type::eof();
                }
                setg(m_buffer, m_buffer, m_buffer + got);
                // to_int_type keeps a byte of 0xFF at 255; a plain signed char would become -1 and
                // look like the end of the file.
                return traits_type::to_int_type(m_buffer[0]);
            }
        }

    private:
        int m_fd;
        char m_buffer[65536];
        bool m_failed = false;
    };

    bool containsTransaction(const std::vector<PaymentTransaction>& list, const std::string& identifier)
    {
        return std::any_of(list.begin(), list.end(),
            [&](const PaymentTransaction& t) { return t.transactionIdentifier == identifier; });
    }

    const char* problemName(PaymentQueue::FileReport::Problem problem)
    {
        // Called only when there is a problem, so whatever is not Unreadable is Damaged.
        return problem == PaymentQueue::FileReport::Problem::Unreadable ? "cannot be read" : "is damaged";
    }

} // namespace

// Both fields can be filled at once: a damaged file still yields the entries that could be parsed,
// while an unreadable one yields none.
struct PaymentQueue::Reading {
    std::vector<PaymentTransaction> purchased;
    FileReport::Problem problem = FileReport::Problem::None;
};

PaymentQueue& PaymentQueue::defaultQueue()
{
    static PaymentQueue queue;
    // Checked at each access, so the transactions handed out belong to the current home.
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
    // A failed lookup leaves the optional empty, which differs from a response in which each
    // identifier is listed as invalid.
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
    // The answer is worked out from the settings as they are now, but handed over from the main
    // queue, so done does not run inside this call.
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
    // Noted before the file is touched, so a load that fails is not repeated at each access; later
    // commits deal with the file instead.
    m_generation = generation;
    m_unfinished.clear();
    m_fileReport = {};
    m_rewriteAll = false;
    if (usesShippedReceiptKey())
        foundation::Log::warning("PaymentQueue: receipts are signed with the shipped key; a deployment sets "
                                 "its own iap_receipt_key");
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // the checks below. Returning here also avoids locking inside a folder that does not exist.
    if (!std::filesystem::exists(std::filesystem::symlink_status(queueFolder(), ignored)))
        return; // nothing bought in this home yet
    QueueLock lock(queueFile(), QueueLock::Mode::Exclusive);
    // Under the lock no other queue is half-way through a write.
    if (lock.held()) {
        if (auto left = foundation::AtomicFile::removeLeftovers(queueFile()))
            foundation::Log::warning(
                "PaymentQueue: removed " + std::to_string(left) + " unfinished writes of an earlier run");
    }
    // Read even when the lock is not held, so purchases already paid for still show up in the
    // queue.
    Reading reading = readFile();
    m_unfinished = reading.purchased;
    if (reading.problem == FileReport::Problem::None)
        return;
    // Moving the file without the lock could disturb another queue's write, so the problem is only
    // reported, with setAsideAt left empty.
    if (!lock.held()) {
        m_fileReport = FileReport { reading.problem, {}, reading.purchased.size() };
        foundation::Log::error(std::string("PaymentQueue: the queue file ") + problemName(reading.problem)
            + " and its lock cannot be made; it is not moved aside and nothing is written over it");
        return;
    }
    // If it cannot be moved, the readable entries stay in m_unfinished, and each later commit that
    // finds the problem tries the move again.
    if (!setAside(reading.problem, reading.purchased.size()))
        return;
    // What was kept goes back into a file of its own at once.
    if (!foundation::AtomicFile::write(queueFile(), PaymentQueueFile::serialize(m_unfinished))) {
        foundation::Log::error("PaymentQueue: the kept transactions were not written yet");
        // When the file was renamed away, the next reading finds it missing, which counts as no
        // problem. This flag is then what makes commit put the kept entries back.
        m_rewriteAll = true;
    }
}

PaymentQueue::Reading PaymentQueue::readFile()
{
    Reading reading;
    // O_NOFOLLOW makes the open fail if the file itself is a symbolic link, which then counts as
    // Unreadable. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(queueFile().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A read error is not a missing file.
        if (errno != ENOENT)
            reading.problem = FileReport::Problem::Unreadable;
        // A missing file is an empty queue with no problem.
        return reading;
    }
    struct stat status { };
    // A folder can be opened read-only too, so the type is checked on the open descriptor, where
    // the path can no longer change underneath.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        reading.problem = FileReport::Problem::Unreadable;
        return reading;
    }
    // Every entry of a valid file is a paid purchase, however many there are:
    // the file is read as it goes, keeping only the entries.
    FileReader reader(fd);
    std::istream stream(&reader);
    auto contents = PaymentQueueFile::parse(stream);
    ::close(fd);
    // Checked before the parsed entries are used: a read error cuts the input short, and the file
    // would otherwise be taken for a damaged one.
    if (reader.failed()) {
        reading.problem = FileReport::Problem::Unreadable;
        return reading;
    }
    reading.purchased = std::move(contents.purchased);
    if (contents.damaged)
        reading.problem = FileReport::Problem::Damaged;
    return reading;
}

// True means the old contents have a second name or have been moved. Callers may write to the
// queue path only then.
bool PaymentQueue::setAside(FileReport::Problem problem, std::size_t recovered)
{
    // Set first with an empty setAsideAt, so both failure and success leave a report of this
    // problem.
    m_fileReport = FileReport { problem, {}, recovered };
    const auto aside = foundation::DamagedFile::asidePath(queueFile());
    std::error_code failed;
    // A second name first: the file stays where the next run reads it until
    // what was kept replaces it, so a kill in between loses no entry. What
    // cannot take a link (a folder) is moved.
    std::filesystem::create_hard_link(queueFile(), aside, failed);
    if (failed) {
        failed.clear();
        std::filesystem::rename(queueFile(), aside, failed);
    }
    if (failed) {
        foundation::Log::error(std::string("PaymentQueue: the queue file ") + problemName(problem)
            + " and cannot be moved aside; nothing is written over it");
        return false;
    }
    m_fileReport.setAsideAt = aside;
    foundation::Log::error(std::string("PaymentQueue: the queue file ") + problemName(problem)
        + "; moved aside as " + aside.filename().string()
        + ", transactions kept from it: " + std::to_string(recovered));
    return true;
}

// Changes only the file and leaves m_unfinished to the caller. Pass a transaction to add or
// nullptr, and an identifier to remove or empty text. On false the caller must treat the change as
// not made.
bool PaymentQueue::commit(const PaymentTransaction* added, const std::string& removedIdentifier)
{
    if (!foundation::PrivateFiles::makeFolders(queueFolder())) {
        foundation::Log::error("PaymentQueue: the queue folder cannot be made");
        return false;
    }
    QueueLock lock(queueFile(), QueueLock::Mode::Exclusive);
    if (!lock.held()) {
        foundation::Log::error("PaymentQueue: the queue file cannot be locked");
        return false;
    }
    // Reread under the lock instead of writing m_unfinished out: if another process has stored B
    // while this queue knows only A, writing its own list would lose B.
    Reading reading = readFile();
    std::vector<PaymentTransaction> purchased = std::move(reading.purchased);
    if (reading.problem != FileReport::Problem::None && !setAside(reading.problem, purchased.size()))
        return false;
    if (reading.problem != FileReport::Problem::None || m_rewriteAll) {
        // The file lost what it held: this queue's own unfinished purchases go back.
        for (const auto& transaction : m_unfinished) {
            if (transaction.transactionState == TransactionState::Purchased
                && !containsTransaction(purchased, transaction.transactionIdentifier))
                purchased.push_back(transaction);
        }
    }
    // settle marks the transaction Purchased before calling, so the loop above may already have
    // added it; the check keeps it from being stored twice.
    if (added && !containsTransaction(purchased, added->transactionIdentifier))
        purchased.push_back(*added);
    // Removal comes last because the loop above may have put the entry back. Finishing A after
    // damage, with paid A and B in memory, restores both, then takes A out and writes B.
    if (!removedIdentifier.empty()) {
        purchased.erase(
            std::remove_if(purchased.begin(), purchased.end(),
                [&](const PaymentTransaction& t) { return t.transactionIdentifier == removedIdentifier; }),
            purchased.end());
    }
    if (!foundation::AtomicFile::write(queueFile(), PaymentQueueFile::serialize(purchased))) {
        foundation::Log::error("PaymentQueue: the queue file was not written");
        return false;
    }
    // Cleared only after a successful write, so a failed one leaves the restoring to the next
    // commit.
    m_rewriteAll = false;
    return true;
}

std::optional<std::string> PaymentQueue::receiptSignature(const std::string& key, const std::string& payload)
{
    if (key.empty())
        return std::nullopt;
    std::string signature = foundation::Crypto::hmacSha256Hex(key, payload);
    if (signature.empty())
        return std::nullopt;
    return signature;
}

std::string PaymentQueue::appStoreReceipt()
{
    Value entries = Value::array();
    for (const auto& transaction : m_unfinished) {
        // Failed or pending entries are not paid, so they stay out of the receipt.
        if (transaction.transactionState != TransactionState::Purchased)
            continue;
        entries.push_back(Value { { "transaction_id", transaction.transactionIdentifier },
            { "product_id", transaction.productIdentifier }, { "purchase_date", transaction.transactionDate },
            { "app_account", transaction.applicationUsername } });
    }
    if (entries.empty())
        return {};
    // The payload is turned into text once and embedded as a string, so the checker computes the
    // HMAC over exactly the bytes that were signed, whatever its own JSON formatting.
    const std::string payload = Value { { "in_app", entries } }.dump();
    auto signature = receiptSignature(foundation::Settings::shared().string(kReceiptKeySetting), payload);
    if (!signature) {
        foundation::Log::error("PaymentQueue: the receipt cannot be signed");
        return {};
    }
    return Value { { "payload", payload }, { "signature", *signature } }.dump();
}

std::optional<Value> PaymentQueue::verifiedReceiptEntries(const std::string& receipt, const std::string& key)
{
    Value parsed = Value::parse(receipt, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    auto payload = ValueReading::textForKey(parsed, "payload");
    auto signature = ValueReading::textForKey(parsed, "signature");
    if (!payload || !signature)
        return std::nullopt;
    // The signature is checked over the payload text as received, before that text is parsed. The
    // constant-time comparison keeps the running time from showing how much of a wrong signature
    // matches.
    auto expected = receiptSignature(key, *payload);
    if (!expected || !foundation::Crypto::equalInConstantTime(*expected, *signature))
        return std::nullopt;
    Value body = Value::parse(*payload, nullptr, false);
    const Value* entries = body.is_discarded() ? nullptr : ValueReading::member(body, "in_app");
    if (!entries || !entries->is_array())
        return std::nullopt;
    // entries points into body, so the list is copied out before body is destroyed.
    return *entries;
}

void PaymentQueue::addPayment(const Product& product, const std::string& applicationUsername)
{
    ServiceCalls::record({ "payments", "addPayment", {} });
    PaymentTransaction transaction;
    transaction.transactionIdentifier = newTransactionIdentifier();
    transaction.productIdentifier = product.productIdentifier;
    transaction.applicationUsername = applicationUsername;
    transaction.transactionDate = foundation::Date::now().timeIntervalSince1970;
    // Queued before the observers are told, so one that asks for transactions() in its callback
    // finds it there.
    m_unfinished.push_back(transaction);
    deliver({ transaction });

    // A configured outcome goes before the confirmer, so the user is asked only when neither the
    // product nor "*" has one.
    const std::string outcome = outcomeFor(product.productIdentifier);
    if (outcome == "delayed") {
        // The callbacks capture a copy of the transaction, not a pointer into m_unfinished, whose
        // elements move as entries come and go.
        foundation::dispatchAfter(kDelaySeconds, foundation::Queue::main(),
            [transaction] { defaultQueue().settle(transaction, "purchased"); });
    } else if (!outcome.empty()) {
        foundation::Queue::main().async(
            [transaction, outcome] { defaultQueue().settle(transaction, outcome); });
    } else if (m_confirmer) {
        // The answer may come during this call or much later. A second answer changes nothing,
        // since settle ignores a transaction that is already Purchased or Failed.
        m_confirmer(product, [transaction](bool confirmed) {
            defaultQueue().settle(transaction, confirmed ? "purchased" : "cancelled");
        });
    } else {
        // With no configured outcome and nobody to ask, the payment ends as cancelled.
        foundation::Queue::main().async([transaction] { defaultQueue().settle(transaction, "cancelled"); });
    }
}

void PaymentQueue::settle(PaymentTransaction transaction, std::string outcome)
{
    // The passed copy still says Purchasing, so it serves only to find the entry by identifier;
    // state is read and changed on the kept one.
    auto kept = std::find_if(m_unfinished.begin(), m_unfinished.end(), [&](const PaymentTransaction& t) {
        return t.transactionIdentifier == transaction.transactionIdentifier;
    });
    if (kept == m_unfinished.end()
        || (kept->transactionState != TransactionState::Purchasing
            && kept->transactionState != TransactionState::Deferred))
        return; // the home changed under it, or it was settled already
    static constexpr std::string_view kDeferredPrefix = "deferred:";
    const bool deferral = outcome == "deferred" || outcome.starts_with(kDeferredPrefix);
    if (deferral && kept->transactionState == TransactionState::Deferred)
        outcome = "failed"; // an approval is asked for once
    if (outcome == "purchased") {
        // Set before the checks because appStoreReceipt lists only Purchased entries: a first
        // purchase still marked Purchasing would give an empty receipt and fail.
        kept->transactionState = TransactionState::Purchased;
        // Not paid unless it reached the file with a receipt that can be signed.
        if (appStoreReceipt().empty() || !commit(&*kept, {})) {
            kept->transactionState = TransactionState::Failed;
            kept->errorCode = PaymentTransaction::kUnknownError;
        }
    } else if (deferral) {
        kept->transactionState = TransactionState::Deferred;
        // It ends: by its approval's answer, or by failing when none comes.
        const bool answered = outcome.size() > kDeferredPrefix.size();
        // The prefix has 9 characters. "deferred:purchased" is longer, so "purchased" follows
        // after 2 seconds; plain "deferred" has 8, so it fails after 300.
        const std::string later = answered ? outcome.substr(kDeferredPrefix.size()) : "failed";
        foundation::dispatchAfter(answered ? kDelaySeconds : kDeferredTimeoutSeconds,
            foundation::Queue::main(), [transaction, later] { defaultQueue().settle(transaction, later); });
    } else {
        // Failed entries live only in memory: they wait there until finished, and are gone after a
        // restart.
        kept->transactionState = TransactionState::Failed;
        kept->errorCode = outcome == "cancelled" ? PaymentTransaction::kPaymentCancelled
                                                 : PaymentTransaction::kUnknownError;
    }
    // Hands over a copy, since an observer may finish the transaction in its callback, which
    // erases the entry that kept refers to.
    deliver({ *kept });
}

void PaymentQueue::deliver(const std::vector<PaymentTransaction>& transactions)
{
    // Iterates over a copy because a callback may add or remove observers, which would invalidate
    // iterators into m_observers. lock() then keeps each observer alive during its call.
    auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock())
            observer->paymentQueueUpdatedTransactions(transactions);
    }
}

void PaymentQueue::addTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer)
{
    // Drops expired observers and any earlier registration of this one, so adding it twice still
    // gives one report for each change.
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                          [&](const auto& weak) {
                              auto live = weak.lock();
                              return !live || live == observer;
                          }),
        m_observers.end());
    m_observers.push_back(observer);
    // Collects settled transactions nobody has finished, including those loaded from the file.
    // Purchasing and Deferred ones are left out, as settle reports them later.
    std::vector<PaymentTransaction> waiting;
    for (const auto& transaction : m_unfinished) {
        if (transaction.transactionState != TransactionState::Purchasing
            && transaction.transactionState != TransactionState::Deferred)
            waiting.push_back(transaction);
    }
    if (waiting.empty())
        return;
    // Held weakly, so a delivery still waiting in the queue does not keep the observer alive.
    std::weak_ptr<PaymentTransactionObserver> weak = observer;
    foundation::Queue::main().async([weak, waiting] {
        // Only what is still unfinished when the delivery runs.
        std::vector<PaymentTransaction> still;
        std::unordered_set<std::string> current;
        // If A and B were waiting and A is finished before this runs, only B is delivered. After a
        // change of home, entries the new queue does not hold drop out the same way.
        for (const auto& transaction : defaultQueue().transactions())
            current.insert(transaction.transactionIdentifier);
        for (const auto& transaction : waiting) {
            if (current.count(transaction.transactionIdentifier))
                still.push_back(transaction);
        }
        if (auto observer = weak.lock(); observer && !still.empty())
            observer->paymentQueueUpdatedTransactions(still);
    });
}

void PaymentQueue::removeTransactionObserver(const PaymentTransactionObserver* observer)
{
    // The raw pointer is only compared, not dereferenced. Expired entries are cleared on the way.
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                          [&](const auto& weak) {
                              auto live = weak.lock();
                              return !live || live.get() == observer;
                          }),
        m_observers.end());
}

bool PaymentQueue::finishTransaction(const PaymentTransaction& transaction)
{
    // Matched by identifier, so the copy an observer received works even if its other fields are
    // out of date.
    auto found = std::find_if(m_unfinished.begin(), m_unfinished.end(), [&](const PaymentTransaction& t) {
        return t.transactionIdentifier == transaction.transactionIdentifier;
    });
    if (found == m_unfinished.end() || found->transactionState == TransactionState::Purchasing
        || found->transactionState == TransactionState::Deferred)
        return false;
    PaymentTransaction removed = *found;
    // The file goes first: if the write fails, the entry stays in memory as well and can be
    // finished again. Other states were not stored, so they need no write.
    if (removed.transactionState == TransactionState::Purchased
        && !commit(nullptr, removed.transactionIdentifier))
        return false;
    m_unfinished.erase(
        std::find_if(m_unfinished.begin(), m_unfinished.end(), [&](const PaymentTransaction& t) {
            return t.transactionIdentifier == removed.transactionIdentifier;
        }));
    // The entry has already left the queue here, so observers that look at transactions() no
    // longer see it; removed keeps its data for them.
    auto observers = m_observers;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock())
            observer->paymentQueueRemovedTransactions({ removed });
    }
    return true;
}

// Returns a copy, so a caller can finish transactions while looping over the result.
std::vector<PaymentTransaction> PaymentQueue::transactions() { return m_unfinished; }

} // namespace services
