// RechargeOrderHelper keeps the pending recharge orders: a paid coin purchase
// whose receipt the book service has not confirmed yet is a `RechargeOrder`
// row until a confirmation (or a final refusal) removes it. Writes run on the
// store's writer queue in the order asked; `done` hears, on the main queue,
// whether the write reached the file, so a caller can hold back what must not
// happen before it (finishing the paid transaction). Receipts are never logged.
#pragma once

#include "bookdata/DUVOResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct RechargeOrder {
    static constexpr const char* kProductIdentifier = "productIdentifier";
    static constexpr const char* kTransationIdentifier = "transationIdentifier";
    static constexpr const char* kRecipt = "recipt";
    static constexpr const char* kSuccess = "success";
    static constexpr const char* kOther1 = "other1";

    std::string productIdentifier;
    std::string transationIdentifier;
    std::string recipt;
    std::string other1; // the buyer's pass id
};

class RechargeOrderHelper {
public:
    // success NO stores (or replaces) the order of the pair for the current
    // user; YES deletes it. A transaction id is needed; an empty product id
    // is stored too (the receipt names the product), so no paid recharge is
    // dropped. `done(saved)` runs on the main queue.
    static void saveOrderWithTranscationIdentifier(const std::string& transactionIdentifier,
        const std::string& productIdentifier, const std::string& recipt, bool success,
        std::function<void(bool saved)> done = nullptr);
    // Stores (or replaces) the pending order for its buyer, `order.other1`.
    static void storeOrder(const RechargeOrder& order, std::function<void(bool saved)> done);
    // Who a paid transaction is filed under: the account it names (its
    // `applicationUsername`, a pass id), else the current user. A payment
    // made for one account and delivered while another one (or nobody) is
    // signed in stays that account's, so only its own retry runs send it.
    static std::string buyerOf(const std::string& applicationUsername);
    // The current user's pass id as orders carry it.
    static std::string currentBuyer();
    // Whether pending orders of an account other than the current one wait.
    static bool othersArePending();
    // The current user's pending orders, from the main context; main thread.
    static std::vector<RechargeOrder> allFailedRechargeOrder();
    // Every pending order, of any user; main thread.
    static std::vector<RechargeOrder> allPendingOrders();

    // The balance of a confirmation the service names: "status" the JSON
    // integer 1 or the text "1", and "currency" a whole number from 0 up
    // (foundation::exactAmount). Nothing for any other answer, which keeps the
    // order: a status true, "1abc" or 1.5 may come from anything on the way.
    static std::optional<std::int64_t> confirmedBalance(const DUVOResponse& response);
    // Whether the book service settled the order for good: confirmed, or
    // refused with status and code as JSON integers, status 0 and a code
    // other than the retryable 50 to 55. Anything else keeps the order.
    static bool isFinalAnswer(const DUVOResponse& response);
    static bool isRetryableCode(int code) { return code >= 50 && code <= 55; }
};
