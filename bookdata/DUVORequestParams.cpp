/*
 * Turns the current user and the builders' arguments into the values that go into a request. A
 * builder takes a Session copy from currentSession, puts its numbers into a dictionary with
 * numberIds or decimalText, adds its own arguments through text, and hands the result to escaped
 * or plain, which leave the encoding to RCBookManager. Nothing is kept between calls.
 */
#include "bookdata/DUVORequestParams.h"

#include "account/DUVOApplication.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "shell/BuildNumber.h"

#include <cmath>

namespace DUVORequestParams {

Session currentSession()
{
    Session session;
    if (auto user = DUVOApplication::sharedApplication().user()) {
        session.passid = user->passid;
        session.isAutoRegister = user->is_auto_register;
        session.phone = user->phone;
    }
    return session;
}

foundation::Value numberIds(const Session& session)
{
    return foundation::Value { { "passid", session.passid }, { "is_auto_register", session.isAutoRegister } };
}

// A left-out argument keeps its key in the dictionary with a null value; an empty text stays an
// empty text.
foundation::Value text(const DUVORequest::OptionalText& value)
{
    return value ? foundation::Value(*value) : foundation::Value();
}

foundation::Value decimalText(std::int64_t value) { return foundation::Value(std::to_string(value)); }

std::string escaped(const foundation::Value& params)
{
    return RCBookManager::defaultManager().getPostDataWithParams(params);
}

std::string plain(const foundation::Value& params)
{
    return RCBookManager::defaultManager().getPostDataNotURLWithParams(params);
}

std::int64_t nowSeconds()
{
    // Rounding down before the cast matters only for times before 1970: -0.5 gives -1, where the
    // cast alone would give 0.
    return static_cast<std::int64_t>(std::floor(foundation::Date::now().timeIntervalSince1970));
}

std::string queryComponent(const std::string& value)
{
    return foundation::PercentEscape::escape(value, foundation::PercentEscape::kQueryValueReserved);
}

std::string buildNumber() { return BuildNumber::current(); }

} // namespace DUVORequestParams
