// BatchUploadFailedRechargeOrderHelper sends the current user's pending
// recharge orders again, one after the other: daily from the start-up chores
// and on demand (restore purchases). One run at a time: a request while a
// run is under way joins it and hears its result. An order leaves the store
// only on a final answer (RechargeOrderHelper::isFinalAnswer); a transport
// error or a lost network ends the run and keeps what is left. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class BatchUploadFailedRechargeOrderHelper {
public:
    static constexpr const char* kLastRunKey = "uploadFailedRechargeOrder";
    static constexpr double kDailySeconds = 24 * 3600;

    // (every order got a final answer, there were orders)
    using Completion = std::function<void(bool allConfirmed, bool hadOrders)>;

    // Starts a run unless a run that settled everything completed less than
    // 24 hours ago; that completion is what stores the date, unless an order
    // was stored after the run had listed its orders or orders of another
    // account wait (its next launch must send them).
    void uploadFailedRechargeOrderEveryDay();
    // A paid order is being stored, or has just been: the next daily entry
    // runs whatever the date of the last run, and a run under way, which
    // listed its orders before, marks no day.
    static void orderPending();
    // `progress` is accepted and not called.
    void batchUploadFailedRechargeOrderProgressBlock(std::function<void()> progress, Completion completion);

    // Whether a run is under way (tests and the account page).
    static bool isRunning();
};
