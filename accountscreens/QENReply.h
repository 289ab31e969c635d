// QENReply reads an account-service reply the way the recovery and binding
// screens test it: success is "code" as the number 200 (the text "200" is
// not), and "msg" is shown as the service wrote it.
#pragma once

#include "platform/foundation/Value.h"

#include <string>

class QENReply {
public:
    static bool isSuccess(const foundation::Value& reply);
    static std::string message(const foundation::Value& reply);
    // A member of "data" as text; empty when "data" is not an object or the
    // member is missing or not a string.
    static std::string dataText(const foundation::Value& reply, const char* key);
};
