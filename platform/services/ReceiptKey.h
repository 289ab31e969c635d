// The key in-app purchase receipts are signed with (HMAC-SHA-256), and its
// one shipped value. The payment queue signs with it and the book stand-in
// checks with it; a deployment sets its own ("iap_receipt_key").
#pragma once

#include "platform/foundation/Settings.h"

#include <string>

namespace services {

inline constexpr foundation::Setting kReceiptKeySetting { "iap_receipt_key", "reader-receipt-2016" };

// True when the key in use is the shipped one, which anybody with the source knows.
inline bool usesShippedReceiptKey()
{
    return foundation::Settings::shared().string(kReceiptKeySetting) == kReceiptKeySetting.defaultValue;
}

} // namespace services
