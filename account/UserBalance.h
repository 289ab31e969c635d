// UserBalance is the one way a coin balance from the book service reaches the
// current user's record, whatever brought it: a recharge confirmation, a
// login, the balance refresh, a purchase, a page's message. Each answer
// carries what it was asked for (`ask()` when its request is sent): the
// account, and how many balances had been taken by then. It is taken only
// for that account, and only when no balance was taken since it was asked:
// two answers that crossed on the way were made in an order nobody here
// knows, so the one that comes second may be the older. It is then dropped
// and the balance asked once more, after both, through the re-ask the
// session installs. A login of another account takes that account's
// balance as it is. Main thread; ask() from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class UserBalance {
public:
    struct Asked {
        // The account asked for; none without a user.
        std::optional<std::int64_t> passid;
        // Balances taken before it was asked, counted from 1; 0 was never asked.
        std::uint64_t turn = 0;
    };

    // What an answer sent now is asked for.
    static Asked ask();
    // Takes `balance` into the current user's record when it answers `asked`
    // for the current account and no balance was taken since; answers
    // whether it did (the caller stores the record). An answer crossed by a
    // newer one asks the balance again.
    static bool take(const Asked& asked, std::int64_t balance);
    // A login that changed the account: its balance is the one to show.
    static void adopt(std::int64_t balance);

    // Asks the service for the current balance; `answered` runs once the
    // exchange ended, taken or not. One re-ask runs at a time: crossings
    // meanwhile ask once more after it.
    using Reask = std::function<void(std::function<void()> answered)>;
    static void setReask(Reask reask);
};
