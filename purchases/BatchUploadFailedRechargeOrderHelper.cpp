#include "purchases/BatchUploadFailedRechargeOrderHelper.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "purchases/RechargeOrderHelper.h"
#include "purchases/RechargeUploader.h"
#include "shell/Commons.h"

#include <cmath>
#include <deque>

namespace {

// The run under way: its orders still waiting, its counts and everyone waiting for it.
struct Run {
    std::deque<RechargeOrder> allFailedOrders;
    long allRequestNumber = 0;
    long successNumber = 0;
    std::vector<BatchUploadFailedRechargeOrderHelper::Completion> completions;
    // The daily entry started or joined it: settling everything marks the day.
    bool marksDay = false;
    // An order was stored after the orders were listed: this run saw not all.
    bool missedAnOrder = false;
    // Orders of another account wait for a launch of that account.
    bool othersPending = false;
};

std::unique_ptr<Run>& current()
{
    static std::unique_ptr<Run> run;
    return run;
}

void markDay()
{
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setDate(BatchUploadFailedRechargeOrderHelper::kLastRunKey, foundation::Date::now());
    if (!defaults.synchronize())
        foundation::Log::error("Recharge: the date of the retry run was not kept");
}

void handleWithCompletionBlock()
{
    auto run = std::move(current());
    if (!run)
        return;
    const bool hadOrders = run->allRequestNumber > 0;
    const bool all = !hadOrders || run->successNumber == run->allRequestNumber;
    // A run that left orders waiting, did not see them all, or saw another
    // account's waiting, lets the next launch try again.
    if (run->marksDay && all && !run->missedAnOrder && !run->othersPending)
        markDay();
    for (const auto& completion : run->completions) {
        if (completion)
            completion(all, hadOrders);
    }
}

void uploadNext()
{
    auto& run = current();
    if (!run)
        return;
    if (run->allFailedOrders.empty() || !Commons::isNetworkReachabilityShowNoMessage()) {
        handleWithCompletionBlock();
        return;
    }
    RechargeUploader::shared().upload(
        run->allFailedOrders.front(), true, [](std::shared_ptr<DUVOResponse> response) {
            auto& run = current();
            if (!run)
                return;
            if (response->error()) {
                handleWithCompletionBlock();
                return;
            }
            run->allFailedOrders.pop_front();
            if (RechargeOrderHelper::isFinalAnswer(*response))
                ++run->successNumber;
            uploadNext();
        });
}

} // namespace

bool BatchUploadFailedRechargeOrderHelper::isRunning() { return current() != nullptr; }

void BatchUploadFailedRechargeOrderHelper::uploadFailedRechargeOrderEveryDay()
{
    auto last = foundation::UserDefaults::standard().dateForKey(kLastRunKey);
    const auto now = foundation::Date::now();
    if (last && std::abs(now.timeIntervalSince1970 - last->timeIntervalSince1970) < kDailySeconds)
        return;
    batchUploadFailedRechargeOrderProgressBlock(nullptr, nullptr);
    current()->marksDay = true;
}

void BatchUploadFailedRechargeOrderHelper::orderPending()
{
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(kLastRunKey);
    if (!defaults.synchronize())
        foundation::Log::error("Recharge: the retry mark was not cleared");
    if (auto& run = current())
        run->missedAnOrder = true;
}

void BatchUploadFailedRechargeOrderHelper::batchUploadFailedRechargeOrderProgressBlock(
    std::function<void()>, Completion completion)
{
    auto& run = current();
    if (run) {
        run->completions.push_back(std::move(completion));
        return;
    }
    run = std::make_unique<Run>();
    run->completions.push_back(std::move(completion));
    for (auto& order : RechargeOrderHelper::allFailedRechargeOrder()) {
        // The receipt names the product, so an order without one is still sent.
        if (!order.recipt.empty() && !order.transationIdentifier.empty())
            run->allFailedOrders.push_back(std::move(order));
    }
    run->allRequestNumber = static_cast<long>(run->allFailedOrders.size());
    run->othersPending = RechargeOrderHelper::othersArePending();
    foundation::Queue::main().async(uploadNext);
}
