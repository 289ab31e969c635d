/*
 * Copies the settings from the shared store into a plain struct, so a later change there does not
 * alter a copy already taken.
 */
#include "wifitransfer/WifiTransferSettings.h"

#include "platform/foundation/Settings.h"

#include <charconv>

namespace {

template <class Number> Number number(const char* key, Number fallback)
{
    std::string text = foundation::Settings::shared().string(key, std::to_string(fallback));
    Number value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse and fit the type. For the 16-bit port, "8090x", "70000", "-1" and
    // an empty text all give the fallback.
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

} // namespace

WifiTransferSettings WifiTransferSettings::current()
{
    WifiTransferSettings settings;
    settings.address = foundation::Settings::shared().string(kAddressKey, "");
    settings.port = number<std::uint16_t>(kPortKey, kDefaultPort);
    settings.maxFileBytes = number<std::uint64_t>(kMaxFileBytesKey, kDefaultMaxBytes);
    settings.maxRequestBytes = number<std::uint64_t>(kMaxRequestBytesKey, kDefaultMaxBytes);
    settings.idleTimeoutSeconds = number<unsigned>(kIdleTimeoutKey, kDefaultIdleTimeoutSeconds);
    return settings;
}
