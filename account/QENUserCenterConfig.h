// QENUserCenterConfig holds the account module's settings: the project id sent
// to the account service as "mid", the agreement texts, the QQ application id
// and the registration flow. The app writes its values once at start; the
// defaults below hold until then. The app's own project id and QQ id are
// settings, so a deployment can change them. Main thread only.
#pragma once

#include "platform/ui/Color.h"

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
    // An agreement text of the app's resources ("<name>.txt" beside the
    // image folder), read as UTF-8; nothing when the file is missing.
    static Text agreementText(const std::string& name);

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

    // The look of the module's buttons and bars. Images are named app resources.
    ui::Color normalColor = ui::Color::rgb(0x49, 0x96, 0xff);
    ui::Color highLightColor = ui::Color::rgb(0x49, 0x96, 0xff);
    ui::Color disableColor = ui::Color::white(0xbd / 255.0);
    ui::Color navTitleColor = ui::Color::white(0x25 / 255.0);
    ui::Color navBarTintColor = ui::Color::rgb(0x49, 0x96, 0xff);
    ui::Color navItemTitleColor = ui::Color::rgb(0x51, 0x51, 0x54);
    ui::Color navItemTitleHighlightColor = ui::Color::rgb(0xa6, 0xa7, 0xb1);
    Text navBackImage = "navigation_back_button_normal";
    Text navBackHighlightImage = "navigation_back_button_highlight";
    Text navBackBackgroundImage;
    Text navBackBackgroundHighlightImage;

private:
    QENUserCenterConfig() = default;
};
