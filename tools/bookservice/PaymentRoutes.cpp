/*
 * Turns a signed purchase receipt into coins on a user's balance and fills the recharge pages. A
 * check runs from the uploaded text through receiptEntries, which hands back transactions only
 * after the signature matches, to the product list for the coin amount, and ends in
 * PurchaseShop::creditOnce, whose ledger decides whether the transaction still counts. No coins
 * move before that last call, so a refused request leaves the balance as it was. The recharge and
 * VIP pages draw on the same product list.
 */
#include "tools/bookservice/PaymentRoutes.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/ReceiptKey.h"

namespace bookservice {

using foundation::Value;
using foundation::ValueReading;

// The receipt's entries when its signature checks out. No key, no
// signature or a failed HMAC never check out.
std::optional<Value> receiptEntries(const std::string& base64)
{
    auto bytes = foundation::Crypto::base64Decode(base64);
    if (!bytes)
        return std::nullopt;
    Value receipt = Value::parse(*bytes, nullptr, false);
    if (receipt.is_discarded() || !receipt.is_object())
        return std::nullopt;
    // The payload is JSON kept as text inside the receipt. The HMAC is taken over that exact text,
    // so it is parsed only after the check; a re-dumped copy could differ in spacing or key order
    // and no longer match.
    auto payload = ValueReading::textForKey(receipt, "payload");
    auto signature = ValueReading::textForKey(receipt, "signature");
    const std::string key = foundation::Settings::shared().string(services::kReceiptKeySetting);
    if (!payload || !signature || signature->empty() || key.empty())
        return std::nullopt;
    const std::string expected = foundation::Crypto::hmacSha256Hex(key, *payload);
    if (expected.empty() || !foundation::Crypto::equalInConstantTime(expected, *signature))
        return std::nullopt;
    Value body = Value::parse(*payload, nullptr, false);
    const Value* entries = body.is_discarded() ? nullptr : ValueReading::member(body, "in_app");
    if (!entries || !entries->is_array())
        return std::nullopt;
    // A copy, because the entries belong to the local body.
    return *entries;
}

namespace {

    Answer paymentCheck(const BookData& files, PurchaseShop& shop, const RecordedRequest& request)
    {
        const std::string passid = BookData::paramText(request, "passid");
        // A passid of "0" counts as not logged in, like an empty one.
        if (passid.empty() || passid == "0")
            return BookData::failure(50, "请先登录");
        auto entries = receiptEntries(BookData::paramText(request, "receipt_data"));
        if (!entries)
            return BookData::failure(51, "支付凭证无效");
        const std::string order = BookData::paramText(request, "orderId");
        std::string product;
        bool found = false;
        bool someoneElses = false;
        // The loop does not stop at a match. A transaction paid by this account wins over one with
        // the same id paid by another, in whichever order they come; someoneElses then only picks
        // the refusal text.
        for (const auto& entry : *entries) {
            if (order.empty() || BookData::fieldText(entry, "transaction_id") != order)
                continue;
            // Paid by another account: never credited to this one.
            if (BookData::fieldText(entry, "app_account") != passid) {
                someoneElses = true;
                continue;
            }
            product = BookData::fieldText(entry, "product_id");
            found = true;
        }
        if (!found)
            return BookData::failure(52, someoneElses ? "订单不属于该用户" : "订单不存在");
        // The product name in the request is optional and can only cause a refusal: the product
        // credited is the one in the signed entry, and the coins are those in products.json.
        const std::string named = BookData::paramText(request, "productIdentifier");
        if (!named.empty() && named != product)
            return BookData::failure(52, "订单与商品不符");
        auto products = files.readJson(files.folder() / "payment" / "products.json");
        const Value* sold = products ? ValueReading::member(*products, product) : nullptr;
        if (!sold)
            return BookData::failure(53, "商品不存在");
        auto credit = shop.creditOnce(passid, order, ValueReading::integerForKey(*sold, "coins"),
            Value { { "title", ValueReading::textForKey(*sold, "title").value_or("") },
                { "price", ValueReading::textForKey(*sold, "price").value_or("") + "元" },
                { "way", "应用内支付" } });
        // Both outcomes are status 1. The code tells them apart, 0 for coins added now and 1 for a
        // transaction credited before, and currency is the current balance either way.
        return BookData::jsonAnswer(Value { { "status", 1 }, { "code", credit.credited ? 0 : 1 },
            { "message", credit.credited ? "充值成功" : "该订单已到账" }, { "currency", credit.currency } });
    }

    Value packages(const BookData& files, bool vip)
    {
        Value list = Value::array();
        auto products = files.readJson(files.folder() / "payment" / "products.json");
        if (!products || !products->is_object())
            return list;
        for (const auto& [id, product] : products->items()) {
            // The flag is first reduced to true or false, then compared: a product with vip 1 is
            // skipped for the recharge page (true != false) and kept for the VIP page.
            if ((ValueReading::integerForKey(product, "vip") != 0) != vip)
                continue;
            list.push_back(
                Value { { "code", id }, { "title", ValueReading::textForKey(product, "title").value_or("") },
                    { "price", ValueReading::textForKey(product, "price").value_or("") },
                    { "payload", Value { { "code", id } }.dump() } });
        }
        return list;
    }

} // namespace

void addPaymentRoutes(BookData& data, std::shared_ptr<PurchaseShop> shop)
{
    if (services::usesShippedReceiptKey())
        foundation::Log::warning("bookservice: receipts are checked with the shipped key (iap_receipt_key)");
    // The handlers share a BookData of their own and hold the shop by shared_ptr, so neither
    // depends on how long the caller keeps its references.
    auto files = std::make_shared<BookData>(data.folder());
    data.addRoute("payment.initPaymentCheck",
        [files, shop](const RecordedRequest& request) { return paymentCheck(*files, *shop, request); });
    data.addRoute("payment.iappay", [files, shop](const RecordedRequest& request) {
        return files->layoutPage("payment", "recharge", "充值",
            Value { { "packages", packages(*files, false) },
                { "currency", shop->balance(BookData::paramText(request, "passid")) } });
    });
    data.addRoute("vip.chooseMoney", [files, shop](const RecordedRequest& request) {
        return files->layoutPage("payment", "vip", "购买VIP",
            Value { { "packages", packages(*files, true) },
                { "currency", shop->balance(BookData::paramText(request, "passid")) } });
    });
    data.addRoute("payment.success", [files, shop](const RecordedRequest& request) {
        return files->layoutPage("payment", "success", "充值提示",
            Value { { "currency", shop->balance(BookData::paramText(request, "passid")) } });
    });
    data.addRoute("payment.otherPay", [files](const RecordedRequest&) {
        return files->layoutPage("payment", "otherpay", "充值方式", Value::object());
    });
}

} // namespace bookservice
