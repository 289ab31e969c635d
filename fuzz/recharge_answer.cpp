// The book service's answer to a recharge receipt, read as the client reads
// any reply (status, content type, JSON) and settled as the uploader settles
// it: confirmed (with the balance it carries), refused for good, or kept for
// a later try. The first byte picks the HTTP status and the content type;
// the rest is the body. A reply that failed on the way (a bad status, another
// content type, no JSON object or array) never ends the order, and a
// confirmation always does.
#include "bookdata/DUVOResponse.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/JsonReply.h"
#include "purchases/RechargeOrderHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr long kStatuses[] = { 200, 200, 200, 204, 302, 404, 500, 503 };
    static constexpr const char* kTypes[] = { "application/json", "application/json; charset=utf-8",
        "text/html; charset=UTF-8", "text/json", "text/plain", "" };
    net::HttpResponse http;
    http.statusCode = kStatuses[data[0] % std::size(kStatuses)];
    if (const char* type = kTypes[(data[0] >> 3) % std::size(kTypes)]; *type)
        http.headers.emplace_back("Content-Type", type);
    http.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);

    const net::JsonReply reply = net::JsonReply::from(http);
    DUVOResponse response(reply.error ? foundation::Value() : reply.value);
    response.setError(reply.error);

    const auto balance = RechargeOrderHelper::confirmedBalance(response);
    const bool confirmed = balance.has_value();
    const bool final = RechargeOrderHelper::isFinalAnswer(response);
    if (response.error() && final)
        std::abort();
    if (confirmed && !final)
        std::abort();
    if (!http.isSuccessStatus() && final)
        std::abort();
    // A confirmation names a status of exactly 1 and a balance that is a whole amount.
    if (confirmed && (response.error() || *balance < 0 || response.retCode() != 1))
        std::abort();
    (void)response.descText();
    return 0;
}
