/*
 * Stores, finds and removes pending recharge orders, and judges whether a reply from the service
 * settles one. A row is identified by its product and transaction ids together, so storing the
 * same pair twice updates one row. Changes go through records::write, while the lists are read
 * from the main context. The buyer is kept as text, and orders are matched to accounts by
 * comparing that text. The reply checks lean towards keeping an order: a doubtful answer is never
 * final.
 */
#include "purchases/RechargeOrderHelper.h"

#include "account/DUVOApplication.h"
#include "bookdata/Model.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/ValueReading.h"

namespace {

// `done` on the main queue.
std::function<void(bool)> onMain(std::function<void(bool saved)> done)
{
    // The wrapper can be called even when no callback was given, so the callers below need no null
    // check of their own.
    return [done = std::move(done)](bool saved) {
        if (done)
            foundation::Queue::main().async([done, saved] { done(saved); });
    };
}

store::FetchRequest orderOfPair(
    const std::string& productIdentifier, const std::string& transactionIdentifier)
{
    return records::request(Model::kRechargeOrder, "productIdentifier = %@ and transationIdentifier = %@",
        { productIdentifier, transactionIdentifier });
}

// A field missing from the row becomes an empty string. The success flag is not carried over,
// since the lists already select on it.
RechargeOrder orderOf(const store::Object& record)
{
    return RechargeOrder { record.stringValue(RechargeOrder::kProductIdentifier).value_or(""),
        record.stringValue(RechargeOrder::kTransationIdentifier).value_or(""),
        record.stringValue(RechargeOrder::kRecipt).value_or(""),
        record.stringValue(RechargeOrder::kOther1).value_or("") };
}

// Rows are copied into plain structs, so the result does not depend on the store's objects
// afterwards.
std::vector<RechargeOrder> pending(const char* format, std::vector<foundation::Value> arguments)
{
    std::vector<RechargeOrder> orders;
    for (const auto& record : records::fetchAll<store::Object>(
             records::mainContext(), records::request(Model::kRechargeOrder, format, std::move(arguments))))
        orders.push_back(orderOf(*record));
    return orders;
}

} // namespace

void RechargeOrderHelper::saveOrderWithTranscationIdentifier(const std::string& transactionIdentifier,
    const std::string& productIdentifier, const std::string& recipt, bool success,
    std::function<void(bool saved)> done)
{
    // An unconfirmed order takes the same route as storeOrder, with whoever is signed in now as
    // its buyer.
    if (!success) {
        storeOrder(RechargeOrder { productIdentifier, transactionIdentifier, recipt, currentBuyer() },
            std::move(done));
        return;
    }
    auto finish = onMain(std::move(done));
    // Reported as not saved, and no write is queued: without a transaction id the pair would not
    // identify one payment.
    if (transactionIdentifier.empty()) {
        finish(false);
        return;
    }
    records::write(
        [=](store::Context& context) {
            // Removes every row of the pair, so duplicates would go too.
            records::deleteAll(context, orderOfPair(productIdentifier, transactionIdentifier));
        },
        finish);
}

void RechargeOrderHelper::storeOrder(const RechargeOrder& order, std::function<void(bool saved)> done)
{
    auto finish = onMain(std::move(done));
    if (order.transationIdentifier.empty()) {
        finish(false);
        return;
    }
    records::write(
        [order](store::Context& context) {
            // Looked up before inserting: an existing row is overwritten, which is how a repeated
            // delivery or a new receipt avoids a second order.
            auto record = records::first<store::Object>(
                context, orderOfPair(order.productIdentifier, order.transationIdentifier));
            if (!record)
                record = context.insertObject(Model::kRechargeOrder);
            if (!record)
                return;
            record->setValue(RechargeOrder::kRecipt, order.recipt);
            record->setValue(RechargeOrder::kProductIdentifier, order.productIdentifier);
            record->setValue(RechargeOrder::kTransationIdentifier, order.transationIdentifier);
            // Both pending lists ask for success = false, so a row without this value could be
            // missed by them.
            record->setValue(RechargeOrder::kSuccess, false);
            record->setValue(RechargeOrder::kOther1, order.other1);
        },
        finish);
}

std::string RechargeOrderHelper::currentBuyer()
{
    auto user = DUVOApplication::sharedApplication().user();
    // With nobody signed in the buyer is "0", which is also what buyerOf then falls back to.
    return std::to_string(user ? user->passid : 0);
}

std::string RechargeOrderHelper::buyerOf(const std::string& applicationUsername)
{
    // Read like any id from outside; "0" or anything that is no pass id names nobody.
    const auto passid = foundation::integerOfText(applicationUsername, foundation::IntegerText::Whole);
    // Going through the number gives the id one spelling, which matters because buyers are
    // compared as text. "42" stays "42", while "0", "-5" or "abc" fall back to the current buyer.
    return passid && *passid > 0 ? std::to_string(*passid) : currentBuyer();
}

bool RechargeOrderHelper::othersArePending()
{
    const std::string current = currentBuyer();
    for (const auto& order : allPendingOrders())
        if (order.other1 != current)
            return true;
    return false;
}

std::vector<RechargeOrder> RechargeOrderHelper::allFailedRechargeOrder()
{
    return pending("success = %@ and other1 = %@", { false, currentBuyer() });
}

std::vector<RechargeOrder> RechargeOrderHelper::allPendingOrders()
{
    return pending("success = %@", { false });
}

std::optional<std::int64_t> RechargeOrderHelper::confirmedBalance(const DUVOResponse& response)
{
    const auto* reply = response.objectData();
    if (response.error() || !reply)
        return std::nullopt;
    const auto* status = foundation::ValueReading::member(*reply, "status");
    // The type is tested before the value, so a JSON true does not pass as 1, and a number too
    // large for int does not match either.
    const bool confirmed = status
        && ((status->is_number_integer() && foundation::checkedInteger<int>(*status) == 1)
            || (status->is_string() && status->get_ref<const std::string&>() == "1"));
    if (!confirmed)
        return std::nullopt;
    // A confirmed status alone is not enough: if the amount cannot be read exactly, the result is
    // empty and the order counts as unconfirmed.
    return foundation::exactAmountForKey(*reply, "currency");
}

bool RechargeOrderHelper::isFinalAnswer(const DUVOResponse& response)
{
    if (response.error())
        return false;
    // Tested first because a confirmation has status 1, which the refusal test below would reject.
    if (confirmedBalance(response))
        return true;
    // A paid order leaves only on a refusal the service names: status 0 with
    // a numeric code. A reply without one (a busy page, a text code, a
    // status as text) may come from anything on the way and keeps the order.
    const auto* reply = response.objectData();
    if (!reply || !reply->contains("status") || !reply->contains("code"))
        return false;
    const auto& status = (*reply)["status"];
    const auto& code = (*reply)["code"];
    if (!status.is_number_integer() || !code.is_number_integer())
        return false;
    const auto refusal = foundation::checkedInteger<int>(code);
    // Status 0 with code 60 is final, while code 52 is retryable and keeps the order. A code that
    // does not fit an int leaves refusal empty, which also keeps it, and testing refusal first
    // protects the dereference.
    return foundation::checkedInteger<int>(status) == 0 && refusal && !isRetryableCode(*refusal);
}
