// SecretStore is the keychain's interface: text items found by service and
// account. Implementations never log item values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // False when the item could not be kept.
    [[nodiscard]] virtual bool set(std::string_view service, std::string_view account, std::string_view value)
        = 0;
    virtual std::optional<std::string> get(std::string_view service, std::string_view account) = 0;
    [[nodiscard]] virtual bool remove(std::string_view service, std::string_view account) = 0;
};

} // namespace foundation
