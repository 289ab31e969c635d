/*
 * Keeps the account module's one configuration object and supplies the values the app puts into
 * it: two ids from the settings, each with a built-in default, and agreement texts from resource
 * files.
 */
#include "account/QENUserCenterConfig.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/Image.h"

#include <fstream>
#include <sstream>

QENUserCenterConfig& QENUserCenterConfig::sharedInstance()
{
    static QENUserCenterConfig config;
    return config;
}

std::string QENUserCenterConfig::appProjectionID()
{
    return foundation::Settings::shared().string(kProjectionIDSetting, kProjectionIDDefault);
}

std::string QENUserCenterConfig::appTencentAppID()
{
    return foundation::Settings::shared().string(kTencentAppIDSetting, kTencentAppIDDefault);
}

QENUserCenterConfig::Text QENUserCenterConfig::agreementText(const std::string& name)
{
    // The first folder whose file opens wins. An existing but empty file gives an empty text, not
    // a missing one.
    for (const auto& images : ui::Image::resourceFolders()) {
        std::ifstream in(images.parent_path() / (name + ".txt"), std::ios::binary);
        if (!in)
            continue;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return std::nullopt;
}
