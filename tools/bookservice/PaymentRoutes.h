#pragma once

// The recharge routes of the stand-in book service: the recharge, VIP,
// success, alternative-payment pages, and "payment.initPaymentCheck", which
// checks the signature of the app's receipt (HMAC-SHA-256 with the setting
// "iap_receipt_key", the key the payment queue signs with), finds the order's
// transaction in it, paid by the uploading user's account, and credits the
// product's coins (data/payment/products.json) once per transaction: a second
// upload of one transaction answers as already credited with the balance, and
// credits nothing.
//
// Answers: status 1 with "currency" (the balance); status 0 with code 50 (no
// user), 51 (a receipt that does not check out, an empty signature), 52 (the
// transaction is not in the receipt, or another account paid it), 53 (a
// product it does not sell).

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/PurchaseRoutes.h"

#include <memory>
#include <optional>
#include <string>

namespace bookservice {

// The entries of an uploaded receipt (Base64) when its signature checks out.
std::optional<foundation::Value> receiptEntries(const std::string& base64);

void addPaymentRoutes(BookData& data, std::shared_ptr<PurchaseShop> shop);

} // namespace bookservice
