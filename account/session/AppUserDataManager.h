// AppUserDataManager runs the per-user chores: once at start-up (the root
// tab bar calls initializationAppData) and again after every
// "kLoginSuccessNotification": push tags and alias, the user's reader-settings
// row, uploads of reading records, the avatar link. Chores of the screens
// above this library go through the hooks the app installs (AccountSession).
// Main thread, except the reader-settings write, which runs on the store's
// writer queue.
#pragma once

#include "platform/foundation/Observation.h"

#include <functional>
#include <optional>
#include <string>

class AppUserDataManager {
public:
    static constexpr const char* kSyncRecentReadFlagDidChangeNotification
        = "SyncRecentReadFlagDidChangeNotification";
    static constexpr const char* kRegisterTag = "Register";
    static constexpr const char* kNoRegisterTag = "NoRegister";
    static constexpr const char* kPaymentTag = "Payment";
    static constexpr const char* kNoPaymentTag = "NoPayment";

    // Made once; observes the two notifications for the rest of the process.
    static AppUserDataManager& sharedManager();

    void initializationAppData();
    void switchAccountSuccess();
    void recentReadFlagDidChanged();

    void setTagsAndAlias();
    // `done` (on the writer queue) hears whether a row was added; for tests.
    void initReadingSetting(std::function<void(bool added)> done = nullptr);
    // Asks for the avatar link once no renewal of the account cookie is under way.
    void saveNewAvatarURL();

private:
    AppUserDataManager();
    static void requestAvatarURL(const std::optional<std::string>& cookie);
    foundation::Observation m_loginObservation;
    foundation::Observation m_recentReadObservation;
};
