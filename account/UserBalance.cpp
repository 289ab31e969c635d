#include "account/UserBalance.h"

#include "account/DUVOApplication.h"
#include "platform/foundation/Log.h"

#include <atomic>
#include <utility>

namespace {

struct State {
    std::atomic<std::uint64_t> turn { 1 };
    UserBalance::Reask reask; // main thread, as the two flags
    bool reasking = false;
    bool askAgain = false;
};

State& state()
{
    static State shared;
    return shared;
}

void reaskOnce()
{
    auto& s = state();
    if (!s.reask)
        return;
    if (s.reasking) {
        // The one under way may have been made before the answer just dropped.
        s.askAgain = true;
        return;
    }
    s.reasking = true;
    s.reask([] {
        auto& s = state();
        s.reasking = false;
        if (std::exchange(s.askAgain, false))
            reaskOnce();
    });
}

} // namespace

UserBalance::Asked UserBalance::ask()
{
    auto user = DUVOApplication::sharedApplication().user();
    return Asked { user ? std::optional<std::int64_t>(user->passid) : std::nullopt, state().turn.load() };
}

bool UserBalance::take(const Asked& asked, std::int64_t balance)
{
    auto user = DUVOApplication::sharedApplication().user();
    // Another account's balance, or one asked with nobody signed in: this
    // account's own is not in question, so nothing is asked again.
    if (!user || !asked.passid || *asked.passid != user->passid)
        return false;
    auto& s = state();
    if (asked.turn != s.turn.load()) {
        foundation::Log::info(
            "Balance: an answer crossed by a newer one is dropped and the balance asked again");
        reaskOnce();
        return false;
    }
    user->currency_total = balance;
    ++s.turn;
    return true;
}

void UserBalance::adopt(std::int64_t balance)
{
    if (auto user = DUVOApplication::sharedApplication().user()) {
        user->currency_total = balance;
        ++state().turn;
    }
}

void UserBalance::setReask(Reask reask) { state().reask = std::move(reask); }
