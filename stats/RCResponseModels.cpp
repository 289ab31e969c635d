/*
 * Interprets the service's replies and stores what they carry in the user defaults. The base class
 * sorts out text, malformed and refused replies, and only a reply with the success code reaches
 * the analysisDataForDictionary of its kind. The kinds share analysisFieldData for the points
 * durations. They also depend on each other through the defaults: the session reply's service time
 * is the fallback start for the points interval.
 */
#include "stats/RCResponseModels.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCLog.h"

using foundation::UserDefaults;
using foundation::Value;
using foundation::ValueReading;

namespace {

void storeInteger(const char* key, std::int64_t value) { UserDefaults::standard().setInteger(key, value); }

void storeBool(const char* key, bool value) { UserDefaults::standard().setBool(key, value); }

// Gives the "data" member or a shared null value, so callers need no test of their own. The
// reference points into the reply and must not outlive it.
const Value& dataOf(const Value& reply)
{
    static const Value none;
    const Value* data = ValueReading::member(reply, "data");
    return data ? *data : none;
}

} // namespace

// The result tells whether the reply had a usable form, not whether the service agreed: a text
// reply or a refusal also returns true. Callers must look at m_isSuccess for the outcome. Only
// JSON that is not an object, such as a bare number or array, returns false.
bool RCSuperResponseModel::initWithResponseObject(const ResponseObject& response)
{
    if (const auto* text = std::get_if<std::string>(&response)) {
        RCLog::gated("QuilloSDK_" + *text);
        return true;
    }
    const Value& reply = std::get<Value>(response);
    RCLog::gated("QuilloSDK_" + reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!reply.is_object())
        return false;
    const Value* code = ValueReading::member(reply, "code");
    // A missing code counts as a refusal, and a refusal stores nothing but the message.
    if (!code || ValueReading::integerValue(*code) != kSuccessCode) {
        m_msg = ValueReading::textForKey(reply, "msg").value_or("");
        RCLog::gated("QuilloSDK_" + m_msg);
        return true;
    }
    // The values are stored before the model reports success.
    analysisDataForDictionary(reply);
    m_isSuccess = true;
    return true;
}

void RCSuperResponseModel::analysisFieldData(const Value& data)
{
    const Value* type = ValueReading::member(data, "nai_type");
    const std::int64_t unit = type ? ValueReading::integerValue(*type) : 0;
    // Type 1 means the interval is in days and type 2 in seconds. With any other type, or none,
    // all three fields are ignored and the stored values stay.
    if (unit != 1 && unit != 2)
        return;
    // Each field is stored on its own, so a missing one keeps its earlier value.
    if (const Value* newDuration = ValueReading::member(data, "nd"))
        storeInteger(RCDefaultsKeys::kNewDuration, ValueReading::integerValue(*newDuration));
    if (const Value* activeDuration = ValueReading::member(data, "ad"))
        storeInteger(RCDefaultsKeys::kActiveDuration, ValueReading::integerValue(*activeDuration));
    // An interval in days too large to count in seconds is refused; the
    // stored one stays.
    std::int64_t seconds = 0;
    // An interval of 3 is stored as 259200 for type 1 and as 3 for type 2. The builtin returns
    // true on overflow, hence the negation.
    if (const Value* interval = ValueReading::member(data, "nai"); interval
        && !__builtin_mul_overflow(ValueReading::integerValue(*interval), unit == 1 ? 86400 : 1, &seconds))
        storeInteger(RCDefaultsKeys::kNewActiveInterval, seconds);
}

void RCResponseSessionModel::analysisDataForDictionary(const Value& reply)
{
    // A service time that is no whole amount keeps the last good one.
    if (auto serviceTime = foundation::exactAmountForKey(dataOf(reply), "st"))
        storeInteger(RCDefaultsKeys::kIntegralServiceNowTime, *serviceTime);
}

void RCSendDataResponseModel::analysisDataForDictionary(const Value& reply)
{
    auto& defaults = UserDefaults::standard();
    const Value& data = dataOf(reply);
    if (defaults.boolForKey(RCDefaultsKeys::kIsAssistant)) {
        const Value* isPay = ValueReading::member(data, "is_pay");
        // As a string only "1" means paid; otherwise any nonzero integer does. A reply without the
        // field stores false, replacing an earlier true.
        bool paid = false;
        if (isPay && isPay->is_string())
            paid = isPay->get<std::string>() == "1";
        else if (isPay)
            paid = ValueReading::integerValue(*isPay) != 0;
        storeBool(RCDefaultsKeys::kIsPay, paid);
    }
    // Independent of assistant mode: with both defaults on, one reply updates both groups.
    if (defaults.boolForKey(RCDefaultsKeys::kIsIntegral))
        analysisFieldData(data);
}

void RCSendIntegralNewDataResponseModel::analysisDataForDictionary(const Value& reply)
{
    // With points switched off nothing is stored, though the base class still marks the reply as
    // successful.
    if (!UserDefaults::standard().boolForKey(RCDefaultsKeys::kIsIntegral))
        return;
    const Value& data = dataOf(reply);
    analysisFieldData(data);
    // Reached only for the success code, so a refused report is not marked as sent.
    storeBool(RCDefaultsKeys::kIntegralIsSendNew, true);
    // Without a service time of its own the interval runs from the session
    // reply that preceded this report.
    const auto serviceTime = foundation::exactAmountForKey(data, "st");
    storeInteger(RCDefaultsKeys::kIntegralSendNewTime,
        serviceTime ? *serviceTime
                    : UserDefaults::standard().integerForKey(RCDefaultsKeys::kIntegralServiceNowTime));
}

// Works like the "new" reply but records no time, only the durations and the sent mark.
void RCSendIntegralActivateDataResponseModel::analysisDataForDictionary(const Value& reply)
{
    if (!UserDefaults::standard().boolForKey(RCDefaultsKeys::kIsIntegral))
        return;
    analysisFieldData(dataOf(reply));
    storeBool(RCDefaultsKeys::kIntegralIsSendActivate, true);
}
