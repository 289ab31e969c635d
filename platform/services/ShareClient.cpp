/*
 * Collects the URL schemes of the configured platforms in one static list and tests incoming URLs
 * against it. The platform setters add to that list, so a platform must be configured before its
 * URL arrives, or handleOpenURL answers false. Configuration calls and URLs are also recorded in
 * ServiceCalls.
 */
#include "platform/services/ShareClient.h"

#include "platform/services/ServiceCalls.h"

#include <vector>

namespace services {

namespace {
    struct Schemes {
        std::vector<std::string> share;
    };
    Schemes& schemes()
    {
        static Schemes s;
        return s;
    }

    std::string schemeOf(const std::string& url)
    {
        auto colon = url.find(':');
        return colon == std::string::npos ? std::string() : url.substr(0, colon);
    }

    bool known(const std::string& scheme, const std::vector<std::string>& list)
    {
        // Empty entries are passed over, or a platform set with an empty app id would match a URL
        // that has no scheme.
        for (const auto& s : list)
            if (!s.empty() && scheme == s)
                return true;
        return false;
    }
} // namespace

void ShareClient::setAppKey(const std::string& appKey)
{
    ServiceCalls::record({ "share", "setAppKey", { { "appKey", appKey } } });
}

void ShareClient::setWechat(const std::string& appId, const std::string& appSecret, const std::string& url)
{
    schemes().share.push_back(appId);
    ServiceCalls::record(
        { "share", "setWechat", { { "appId", appId }, { "appSecret", appSecret }, { "url", url } } });
}

void ShareClient::setSinaSSO(
    const std::string& appKey, const std::string& appSecret, const std::string& redirectURL)
{
    schemes().share.push_back("wb" + appKey);
    ServiceCalls::record({ "share", "setSinaSSO",
        { { "appKey", appKey }, { "appSecret", appSecret }, { "redirectURL", redirectURL } } });
}

void ShareClient::setQQ(const std::string& appId, const std::string& appKey, const std::string& url)
{
    schemes().share.push_back("tencent" + appId);
    ServiceCalls::record({ "share", "setQQ", { { "appId", appId }, { "appKey", appKey }, { "url", url } } });
}

bool ShareClient::handleOpenURL(const std::string& url)
{
    bool handled = known(schemeOf(url), schemes().share);
    ServiceCalls::record({ "share", "handleOpenURL", { { "url", url } } });
    return handled;
}

// Forgets the schemes but leaves what ServiceCalls recorded, which has its own reset.
void ShareClient::reset() { schemes() = {}; }

} // namespace services
