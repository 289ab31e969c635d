// RechargeUploader sends a pending order's receipt to the book service and
// settles the order by the answer: a confirmation deletes the order and takes
// the service's balance as the user's, a final refusal deletes the order,
// anything else leaves it for a later try. One transaction is in flight at
// most once: a second upload of it while the first is under way joins the
// first and hears the same answer, so two callers (the payment observer and a
// retry run) never send one transaction twice. Each order is sent when it is
// asked for, whatever other orders are under way: a confirmation's balance
// is taken by the rule every balance follows (UserBalance), so answers that
// cross on the way never leave an older balance standing, and one slow,
// failing or throwing order holds no other. Main thread. The app's balance
// changes only by an answer of the service, never by a count of its own.
#pragma once

#include "bookdata/DUVOResponse.h"
#include "purchases/RechargeOrderHelper.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RechargeUploader {
public:
    // Posted (object nil) after a confirmation changed the user's balance.
    static constexpr const char* kBalanceChangedNotification = "RechargeBalanceChanged";
    using Done = std::function<void(std::shared_ptr<DUVOResponse>)>;

    static RechargeUploader& shared();

    // Sends the order (no reachability check of its own: the client's).
    // `settleFinal` also deletes the order on a final refusal; a confirmation
    // always deletes it. `done` runs once the order's store write is in the
    // file, in a main-queue job of its own.
    void upload(const RechargeOrder& order, bool settleFinal, Done done);
    bool isUploading(const std::string& transactionIdentifier) const
    {
        return m_inFlight.contains(transactionIdentifier);
    }

private:
    RechargeUploader() = default;
    void answered(const RechargeOrder& order, std::shared_ptr<DUVOResponse> response);

    struct Waiter {
        bool settleFinal;
        Done done;
    };
    // Every transaction under way, with who waits for its answer.
    std::map<std::string, std::vector<Waiter>> m_inFlight;
};
