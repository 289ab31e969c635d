// Keychain gives the app its active secret store: the file keychain unless a
// test or a host installs another one. The app's own items live under
// kDefaultService, as the phone's keychain wrapper keeps them under the app's id.
#pragma once

#include "platform/foundation/SecretStore.h"

#include <memory>

namespace foundation {

class Keychain {
public:
    static constexpr const char* kDefaultService = "reader.app";

    static SecretStore& shared();
    // Installs `store` as the active one; nullptr restores the file keychain.
    static void setShared(std::shared_ptr<SecretStore> store);

    // Items of the default service.
    static std::optional<std::string> get(std::string_view account)
    {
        return shared().get(kDefaultService, account);
    }
    [[nodiscard]] static bool set(std::string_view account, std::string_view value)
    {
        return shared().set(kDefaultService, account, value);
    }
    [[nodiscard]] static bool remove(std::string_view account)
    {
        return shared().remove(kDefaultService, account);
    }
};

} // namespace foundation
