#include "account/QENUserCenterConfig.h"

#include "platform/foundation/Settings.h"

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
