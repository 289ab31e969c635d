// The payment queue's file after damage or a hand edit: what is kept of it
// must be whole entries of paid transactions, and writing them back must read
// as the same list, undamaged.
#include "platform/services/PaymentQueueFile.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

using services::PaymentQueueFile;
using services::PaymentTransaction;
using services::TransactionState;

namespace {

bool same(const PaymentTransaction& a, const PaymentTransaction& b)
{
    return a.transactionIdentifier == b.transactionIdentifier && a.productIdentifier == b.productIdentifier
        && a.applicationUsername == b.applicationUsername && a.transactionState == b.transactionState;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto contents = PaymentQueueFile::parse(text);
    std::set<std::string> identifiers;
    for (const auto& transaction : contents.purchased) {
        if (transaction.transactionIdentifier.empty() || transaction.productIdentifier.empty()
            || transaction.transactionState != TransactionState::Purchased
            || !identifiers.insert(transaction.transactionIdentifier).second)
            __builtin_trap();
    }
    auto again = PaymentQueueFile::parse(PaymentQueueFile::serialize(contents.purchased));
    if (again.damaged || again.purchased.size() != contents.purchased.size())
        __builtin_trap();
    for (std::size_t i = 0; i < again.purchased.size(); ++i) {
        if (!same(again.purchased[i], contents.purchased[i]))
            __builtin_trap();
    }
    return 0;
}
