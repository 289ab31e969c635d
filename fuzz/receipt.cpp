// A receipt as the book service gets it in an upload, read by the payment
// queue's own check and by the stand-in's, which must agree. The first byte
// chooses: 0, the rest is the receipt as it is; otherwise the rest is a
// payload that gets signed with the key, so the payload's reading is reached.
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/services/PaymentQueue.h"
#include "tools/bookservice/PaymentRoutes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string key = [] {
        // Settings read the home's settings file: an empty home of its own.
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-receipt-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        return foundation::Settings::shared().string(services::kReceiptKeySetting);
    }();
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string receipt = rest;
    if (data[0] != 0) {
        auto signature = services::PaymentQueue::receiptSignature(key, rest);
        if (!signature)
            __builtin_trap();
        receipt = foundation::Value { { "payload", rest }, { "signature", *signature } }.dump(
            -1, ' ', false, nlohmann::detail::error_handler_t::replace);
    }
    auto own = services::PaymentQueue::verifiedReceiptEntries(receipt, key);
    auto service = bookservice::receiptEntries(foundation::Crypto::base64Encode(receipt));
    if (own.has_value() != service.has_value() || (own && *own != *service))
        __builtin_trap();
    return 0;
}
