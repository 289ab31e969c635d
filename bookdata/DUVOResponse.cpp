#include "bookdata/DUVOResponse.h"

#include "platform/foundation/ValueReading.h"

namespace {

// The integer value of a member: a number with its fraction dropped (1.9
// gives 1), a text by its leading number ("1" gives 1), a boolean as 0 or 1;
// 0 for anything else and for a number out of range. Money decisions do not
// read this: they read the members themselves, strictly.
std::int32_t integerValue(const foundation::Value& value)
{
    return foundation::checkedInteger<std::int32_t>(foundation::ValueReading::integerValue(value))
        .value_or(0);
}

} // namespace

DUVOResponse::DUVOResponse(const foundation::Value& mateData)
    : m_data(mateData)
{
    const bool isObject = m_data.is_object();
    if (isObject && m_data.contains("status"))
        m_retCode = integerValue(m_data["status"]);
    else
        m_retCode = -1;
    if (isObject && m_data.contains("code")) {
        m_errorCode = integerValue(m_data["code"]);
        m_numericErrorCode
            = foundation::exactInteger<std::int32_t>(m_data["code"], foundation::IntegerText::Refused);
    }
    if (isObject && m_data.contains("message"))
        m_desc = m_data["message"];
}

std::optional<std::string> DUVOResponse::descText() const
{
    if (m_desc && m_desc->is_string())
        return m_desc->get<std::string>();
    return std::nullopt;
}

const foundation::Value* DUVOResponse::objectData() const { return m_data.is_object() ? &m_data : nullptr; }

std::optional<std::string> DUVOResponse::stringData() const
{
    if (m_data.is_string())
        return m_data.get<std::string>();
    return std::nullopt;
}

const foundation::Value* DUVOResponse::arrayData() const { return m_data.is_array() ? &m_data : nullptr; }

User DUVOResponse::user() const
{
    const foundation::Value* object = objectData();
    return User::initWithData(object && object->contains("data") ? (*object)["data"] : foundation::Value());
}

AdModel DUVOResponse::adModel() const
{
    const foundation::Value* object = objectData();
    return AdModel::initWithData(
        object && object->contains("data") ? (*object)["data"] : foundation::Value());
}
