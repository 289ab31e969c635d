// ShareClient stands in for the outside share service's client: it keeps the
// platforms it was configured with and answers whether a URL handed to it is
// one of theirs (a reply from a platform's app). It shares nothing. Main thread.
#pragma once

#include "platform/services/QQOpenPlatform.h"

#include <string>

namespace services {

class ShareClient {
public:
    static void setAppKey(const std::string& appKey);
    static void setWechat(const std::string& appId, const std::string& appSecret, const std::string& url);
    static void setSinaSSO(
        const std::string& appKey, const std::string& appSecret, const std::string& redirectURL);
    static void setQQ(const std::string& appId, const std::string& appKey, const std::string& url);
    // True when the URL's scheme belongs to a configured platform.
    static bool handleOpenURL(const std::string& url);
    static void reset();
};

} // namespace services
