// UserCurrencyRequest asks the book service for the user's balance, nickname
// and VIP state ("updateUserCurrency") and takes the keys the reply carries
// into the current record, which it then stores (and so announces). The side
// menu asks on every appearance; a page whose answer changed the user's state
// on the service (a VIP trial) asks after it, so every page shows that state.
// It is also the balance's re-ask (UserBalance), which the session installs:
// the balance is asked once more when two answers crossed.
#pragma once

#include <functional>

class UserCurrencyRequest {
public:
    // `done` (optional, main queue) hears whether the record took a reply.
    static void send(std::function<void(bool taken)> done = nullptr);
};
