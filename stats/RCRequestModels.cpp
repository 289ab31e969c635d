/*
 * Builds each request completely in its constructor: the address first, then for data posts the
 * report, its log line and the signed form fields. All settings and session values are read from
 * the user defaults at that moment, so the session values must be stored before a data model is
 * constructed. The report stays in the model in its unencoded form.
 */
#include "stats/RCRequestModels.h"

#include "platform/foundation/UserDefaults.h"
#include "stats/RCCommon.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCEncryption.h"
#include "stats/RCLog.h"
#include "stats/RCSettings.h"

using foundation::UserDefaults;
using foundation::Value;

namespace {

// An absent default reads as empty text, so a missing session value simply adds nothing to the
// sign.
std::string storedString(const char* key) { return UserDefaults::standard().stringForKey(key).value_or(""); }

// The header goes in first, then the body. Only the ordinary report carries actions, and isNew
// matters only for the points report.
Value buildReport(bool integral, bool isNew)
{
    Value report = Value::object();
    RCCommon::addHeader(report);
    if (integral) {
        RCCommon::integralAddBody(report, isNew);
    } else {
        RCCommon::addBody(report);
        RCCommon::addAction(report);
    }
    return report;
}

} // namespace

std::string RCSuperRequestModel::baseURL()
{
    const bool assistant = UserDefaults::standard().boolForKey(RCDefaultsKeys::kIsAssistant);
    // Both endings leave the address ready for a further "name=value", so callers append
    // "action=..." without a separator.
    return RCSettings::serviceBaseURL() + (assistant ? "/ios/?_c=log&" : "/index.php?");
}

Value RCSuperRequestModel::signAndEncode(const Value& params)
{
    auto stored = UserDefaults::standard().stringForKey(RCDefaultsKeys::kEncryptDecodeKey);
    // Only an absent key falls back to the default; a stored empty one is used as it is.
    const std::string decodeKey = stored ? *stored : RCSettings::defaultKey();
    const std::string project = storedString(RCDefaultsKeys::kAppProjectName);
    const std::string encoded = RCEncryption::getEncodePostMsgDataWithParams(params, decodeKey, project);
    // The sign is the MD5 of the encoded text, the session key and the sid, in that order. It
    // covers the Base64 text before URL escaping, whereas the "data" field carries the escaped
    // form, so the two must not be swapped.
    const std::string sign = RCEncryption::md5Encrypt(
        encoded + storedString(RCDefaultsKeys::kSessionKey) + storedString(RCDefaultsKeys::kSessionSid));
    return { { "data", RCEncryption::URLEncodedString(encoded) }, { "project", project }, { "sign", sign } };
}

void RCSuperRequestModel::logReport(const char* prefix, const Value& report)
{
    // Works on a copy, because the project name must stay in the report that is encoded
    // afterwards.
    Value shown = report;
    if (shown.contains("header") && shown["header"].is_object())
        shown["header"].erase("project_name");
    RCLog::gated(prefix + shown.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The session request has no report, so its form fields and report stay empty objects.
RCRequestSessionModel::RCRequestSessionModel()
{
    m_url = baseURL() + "action=session";
    RCLog::gated("QuilloSDK_" + m_url);
}

RCSendDataRequestModel::RCSendDataRequestModel()
{
    m_url = baseURL() + "action=sendData";
    RCLog::gated("QuilloSDK_" + m_url);
    m_report = buildReport(false, false);
    logReport("QuilloSDK_要发送的数据", m_report);
    // Encodes the stored report instead of building another, so what is posted and what report()
    // returns are the same records.
    m_param = signAndEncode(m_report);
}

RCSendIntegralNewDataRequestModel::RCSendIntegralNewDataRequestModel()
{
    m_url = baseURL() + "action=sendData";
    RCLog::gated("QuilloSDK_积分" + m_url);
    // The flags select the points body in its "new" form; the activation model below passes false
    // for the second one.
    m_report = buildReport(true, true);
    logReport("QuilloSDK_积分要发送的新增数据", m_report);
    m_param = signAndEncode(m_report);
}

RCSendIntegralActivateDataRequestModel::RCSendIntegralActivateDataRequestModel()
{
    m_url = baseURL() + "action=sendData";
    RCLog::gated("QuilloSDK_积分" + m_url);
    m_report = buildReport(true, false);
    logReport("QuilloSDK_积分要发送的激活数据", m_report);
    m_param = signAndEncode(m_report);
}
