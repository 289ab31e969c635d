#include "bookdata/URLExtensions.h"

#include "platform/foundation/PercentEscape.h"
#include "shell/StringCategories.h"

std::optional<std::string> URLExtensions::URLWithStringByAddUTF8StringEncoding(std::string_view text)
{
    std::string url = StringCategories::isChineseWordExist(text) ? foundation::PercentEscape::escape(text)
                                                                 : std::string(text);
    // Like the platform's URL parser: an empty text or one that still holds a
    // character no URL may hold makes no URL.
    if (url.empty() || foundation::PercentEscape::escape(url) != url)
        return std::nullopt;
    return url;
}
