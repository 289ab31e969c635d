#include "app/AppSettings.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Settings.h"
#include "stats/RCSettings.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace appsettings {

namespace {

    std::string lower(std::string text)
    {
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // The host of an http(s) address, lower-cased; "" for anything else.
    std::string hostOf(std::string_view url)
    {
        std::string text = lower(std::string(url));
        std::size_t start;
        if (text.rfind("https://", 0) == 0)
            start = 8;
        else if (text.rfind("http://", 0) == 0)
            start = 7;
        else
            return {};
        std::size_t end = text.find_first_of("/?#", start);
        std::string authority
            = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (authority.find('@') != std::string::npos)
            return {}; // user information hides the real host
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            return close == std::string::npos ? std::string() : authority.substr(0, close + 1);
        }
        return authority.substr(0, authority.find(':'));
    }

} // namespace

std::string value(const Setting& setting)
{
    return foundation::Settings::shared().string(setting.key, setting.defaultValue);
}

std::string shortVersion() { return RCSettings::appVersion(); }

std::string buildVersion() { return RCSettings::buildVersion(); }

std::string updateBaseURL()
{
    std::string configured = value(kUpdateBaseURL);
    if (!configured.empty())
        return configured;
    return BookServiceSettings::baseURL();
}

bool isBookServiceURL(std::string_view url)
{
    std::string host = hostOf(url);
    if (host.empty())
        return false;
    std::vector<std::string> hosts;
    std::string list = value(kTrustedWebHosts);
    std::size_t pos = 0;
    while (pos <= list.size() && !list.empty()) {
        std::size_t comma = list.find(',', pos);
        std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty())
            hosts.push_back(lower(item));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    if (hosts.empty())
        hosts.push_back(hostOf(BookServiceSettings::baseURL()));
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

} // namespace appsettings
