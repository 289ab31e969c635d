// BookServiceSettings are the book service's address and keys, as the app
// ships them: the local stand-in's address, the text the request scrambling
// key is derived from, and the key appended to the token for the access
// value. Each is a setting (READER_<KEY>, then Library/settings.json, then
// the value here); none is ever logged.
#pragma once

#include "platform/foundation/Settings.h"

struct BookServiceSettings {
    // Root address of the book service; the default is the local stand-in.
    static constexpr foundation::Setting kBaseURL { "book_service_base_url", "http://127.0.0.1:8360/" };
    // Text from which the request-parameter scrambling key is derived.
    static constexpr foundation::Setting kParamKeyText { "param_key_text",
        "{K4M72Q83-WXZT-5j61-RVNP-47H26F93C58B}" };
    // 32 hexadecimal digits appended to the token for the access value.
    static constexpr foundation::Setting kAccessSigningKey { "access_signing_key",
        "7d3f0a9c41e8b25f6c0d93a7e1b4f852" };

    static std::string baseURL() { return foundation::Settings::shared().string(kBaseURL); }
};
