// QENUserCenterConfig holds the account module's settings: the project id sent
// to the account service as "mid", the agreement texts, the QQ application id
// and the registration flow. The app writes its values once at start; the
// defaults below hold until then. The app's own project id and QQ id are
// settings, so a deployment can change them. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QENUserCenterConfig {
public:
    using Text = std::optional<std::string>;

    static constexpr const char* kProjectionIDSetting = "account_project_id";
    static constexpr const char* kProjectionIDDefault = "readerkavoios";
    static constexpr const char* kTencentAppIDSetting = "account_qq_app_id";
    static constexpr const char* kTencentAppIDDefault = "3806157249";

    static QENUserCenterConfig& sharedInstance();

    // The app's values, from the settings above.
    static std::string appProjectionID();
    static std::string appTencentAppID();

    Text projectionID;
    Text protocol;
    Text statement;
    Text tencentAppID;
    std::int64_t registerType = 0;
    std::int64_t buttonStyle = 0;
    bool showLeftBarButtonItem = true;
    bool showNavBackTitle = true;
    bool hideQQloginIconWhenUninstalled = false;
    bool showBondTipsLable = false;

private:
    QENUserCenterConfig() = default;
};
