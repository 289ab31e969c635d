// Settings are the deployment's values: service addresses, keys and ids. A
// value comes from the environment (READER_ and the key upper-cased), else from
// Library/settings.json, else from the default: the built-in one for the keys
// below, or the one the caller passes for keys owned elsewhere. Settings are
// read again whenever the app's home changes.
#pragma once

#include "platform/foundation/Value.h"

#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Root address of the book service; the default is the local stand-in.
    static constexpr const char* kBookServiceBaseURL = "book_service_base_url";
    // Text from which the request-parameter scrambling key is derived.
    static constexpr const char* kParamKeyText = "param_key_text";
    // 32 hexadecimal digits appended to the token for the access value.
    static constexpr const char* kAccessSigningKey = "access_signing_key";
    // The app's build number, as the User-Agent reports it.
    static constexpr const char* kBuildNumber = "build_number";

    static Settings& shared();

    // The value of one of the keys above.
    std::string string(std::string_view key);
    // The value of a key owned elsewhere, with that owner's default.
    std::string string(std::string_view key, std::string_view defaultValue);

    static std::string environmentName(std::string_view key);

private:
    Settings() = default;
    void reloadIfHomeChanged();

    std::mutex m_mutex;
    unsigned long long m_generation = ~0ull;
    Value m_file = Value::object();
};

} // namespace foundation
