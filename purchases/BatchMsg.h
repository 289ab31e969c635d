// BatchMsg is a batch offer as the book service describes it in the "data" of
// its batch-information reply: the first and last chapter, the price, the
// balance before and after, how many chapters it holds and how many of them
// are free or already bought, and the VIP price when it applies. A key that is
// missing or null leaves its field unset.
#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class BatchMsg {
public:
    static BatchMsg initMsgWithParams(const foundation::Value& data);

    std::optional<foundation::Value> chapter;
    std::optional<std::string> currency;
    std::optional<std::string> download;
    std::optional<foundation::Value> hasBuy;
    std::optional<foundation::Value> isFree;
    std::optional<foundation::Value> latest_chapter;
    std::optional<std::string> money;
    std::optional<foundation::Value> over;
    std::optional<foundation::Value> total;
    // Only a number counts (true and false as 1 and 0); anything else is NO.
    bool isVip = false;
    // Only from a number.
    std::optional<std::string> vipCurrency;
};
