/*
 * Reads replies of any shape by checking the type at each level before taking a value; whatever is
 * missing or mistyped comes back as false or an empty string.
 */
#include "accountscreens/QENReply.h"

bool QENReply::isSuccess(const foundation::Value& reply)
{
    if (!reply.is_object())
        return false;
    auto code = reply.find("code");
    // Compared as a double, so 200 and 200.0 both count as success.
    return code != reply.end() && code->is_number() && code->get<double>() == 200;
}

std::string QENReply::message(const foundation::Value& reply)
{
    if (!reply.is_object())
        return {};
    auto msg = reply.find("msg");
    return msg != reply.end() && msg->is_string() ? msg->get<std::string>() : std::string();
}

std::string QENReply::dataText(const foundation::Value& reply, const char* key)
{
    if (!reply.is_object())
        return {};
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object())
        return {};
    auto member = data->find(key);
    return member != data->end() && member->is_string() ? member->get<std::string>() : std::string();
}
