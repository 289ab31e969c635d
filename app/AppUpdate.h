// The update check: asks the update service whether a newer version exists
// and, if so, shows an alert that sends the user to the download page. The
// AppUpdate facade configures and starts checks; AppUpdateHandler does the
// work (one request at a time, one alert at a time). Versions compare part
// by part as integers, a missing part counting as 0; the download address is
// opened only when it is https.
#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class AlertController;
}

struct AppUpdateError {
    std::string domain;
    int code = 0;
    std::string description;
};

class AppUpdateHandler {
public:
    static constexpr const char* kErrorDomain = "kAppUpdateErrorDomain";
    static constexpr const char* kIgnoredVersionKey = "kAppUpdateIgnoredVersionKey";
    static constexpr const char* kLastRemindDateKey = "kAppUpdateLastRemindDateKey";
    static constexpr const char* kPath = "/ios.php";
    // How long the check may go without a byte either way.
    static constexpr double kTimeoutSeconds = 60;

    using FailedBlock = std::function<void(const std::optional<AppUpdateError>&)>;
    using SucceedBlock = std::function<void(const foundation::Value&)>;

    static AppUpdateHandler& instance();

    std::string appKey, channelId, applicationVersion;
    bool verboseLogging = false;
    std::string downloadUrl, remoteVersion;
    int updatePriority = 2;
    bool checkAtLaunch = false;
    bool checkingForNewVersion() const { return m_checking; }
    std::shared_ptr<ui::AlertController> visibleAlert() const { return m_visibleAlert; }

    std::string requestParams() const;
    static std::optional<foundation::Value> parseData(const std::string& data, AppUpdateError* error);
    void checkForNewVersion(SucceedBlock success, FailedBlock failure);
    void checkUpdateWithFailedBlock(FailedBlock failed);
    // Hands the reply with "update" added to `receiver` (no alert).
    void checkUpdateWithDelegate(std::function<void(const foundation::Value&)> receiver, FailedBlock failed);

    bool shouldUpdate() const;
    static bool isVersionNewer(const std::string& local, const std::string& remote);
    bool shouldForceUpdate(const std::string& needUpdate) const;
    bool shouldShowAlert() const;
    bool showIgnoreButton() const { return updatePriority != 1; }
    bool showRemindButton() const { return updatePriority == 3; }

    void showUpdateAlertViewWithLog(const std::optional<std::string>& log);
    void showAlertViewWithTitle(const std::string& title, const std::string& message);
    void didDismissAlertWithButtonAtIndex(int index);
    void gotoUrl();

    std::optional<std::string> ignoredVersion() const;
    void setIgnoredVersion(const std::optional<std::string>& version);
    std::optional<double> lastRemindDate() const;
    void setLastRemindDate(const std::optional<double>& date);

    // The alert texts ("AppUpdateLocalizable"); "" for an unknown key.
    static std::string localized(const std::string& key);

    // Back to a fresh handler (tests).
    void reset();

private:
    AppUpdateHandler();
    void handleFailure(const std::optional<AppUpdateError>& error, const FailedBlock& failed);
    void present(const std::shared_ptr<ui::AlertController>& alert);

    bool m_checking = false;
    std::shared_ptr<ui::AlertController> m_visibleAlert;
    unsigned long long m_generation = 0;
};

class AppUpdate {
public:
    static void startWithAppKey(const std::string& appKey, const std::string& channelId, int priority);
    static void checkUpdateAtLaunch(AppUpdateHandler::FailedBlock failed);
    static void checkUpdate(AppUpdateHandler::FailedBlock failed);
    static void checkUpdateWithDelegate(
        std::function<void(const foundation::Value&)> receiver, AppUpdateHandler::FailedBlock failed);
};
