// PaymentQueueFile is the format of the payment queue's file: the paid
// transactions that are not finished yet. Reading never throws and keeps
// every whole entry it can find: a text that is cut short or holds entries
// that are not the queue's still gives the whole entries before the damage,
// and says it was damaged, so the caller sets the file aside instead of
// writing over it.
#pragma once

#include "platform/services/PaymentQueue.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class PaymentQueueFile {
public:
    struct Contents {
        std::vector<PaymentTransaction> purchased;
        bool damaged = false;
    };

    static Contents parse(std::string_view text);
    // Reads as it goes: only the entries are kept, whatever the file's size.
    static Contents parse(std::istream& stream);
    static std::string serialize(const std::vector<PaymentTransaction>& purchased);
};

} // namespace services
