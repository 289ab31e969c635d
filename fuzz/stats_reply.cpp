// A statistics service's reply read by each of the client's four reply
// models, as the exchange hands it over: parsed JSON, or the bytes as text
// when they are not JSON. The first byte picks the model and the client's
// settings (assistant mode, points) the reply is read under. A reply is
// unreadable exactly when it is JSON but no dictionary, and a success only
// when its "code" is 111.
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCResponseModels.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

using foundation::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        auto dir
            = std::filesystem::temp_directory_path() / ("fuzz-stats-reply-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool(RCDefaultsKeys::kIsAssistant, data[0] & 4);
    defaults.setBool(RCDefaultsKeys::kIsIntegral, data[0] & 8);
    std::unique_ptr<RCSuperResponseModel> model;
    switch (data[0] & 3) {
    case 0:
        model = std::make_unique<RCResponseSessionModel>();
        break;
    case 1:
        model = std::make_unique<RCSendDataResponseModel>();
        break;
    case 2:
        model = std::make_unique<RCSendIntegralNewDataResponseModel>();
        break;
    default:
        model = std::make_unique<RCSendIntegralActivateDataResponseModel>();
        break;
    }
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    Value parsed = Value::parse(body, nullptr, false);
    RCSuperResponseModel::ResponseObject reply;
    if (parsed.is_discarded())
        reply = std::string(body);
    else
        reply = parsed;
    const bool readable = model->initWithResponseObject(reply);
    if (readable != (parsed.is_discarded() || parsed.is_object()))
        std::abort();
    const Value* code = parsed.is_object() ? foundation::ValueReading::member(parsed, "code") : nullptr;
    const bool success
        = code && foundation::ValueReading::integerValue(*code) == RCSuperResponseModel::kSuccessCode;
    if (model->isSuccess() != success)
        std::abort();
    return 0;
}
