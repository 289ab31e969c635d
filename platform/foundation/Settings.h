// Settings are the deployment's values: service addresses, keys and ids. A
// value comes from the environment (READER_ and the key upper-cased), else from
// Library/settings.json, else from the default its owner ships. The owner of
// a key declares it with its default (a `Setting`) next to the code that reads
// it; this class knows no key of its own. Settings are read again whenever the
// app's home changes.
#pragma once

#include "platform/foundation/Value.h"

#include <mutex>
#include <string>
#include <string_view>

namespace foundation {

// A key and the value the app ships for it.
struct Setting {
    const char* key;
    const char* defaultValue;
};

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    static Settings& shared();

    // The value of a setting, with its owner's default.
    std::string string(const Setting& setting) { return string(setting.key, setting.defaultValue); }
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
