// JPushSetTagsAndAlias hands the user's push tags and alias to the push
// client, after turning an empty alias and a tag set of nothing but empty
// texts into "none". The push client's answer is formatted and dropped:
// nothing is logged, retried or reported.
#pragma once

#include "platform/services/PushClient.h"

#include <optional>
#include <set>
#include <string>

class JPushSetTagsAndAlias {
public:
    using Tags = services::PushClient::Tags;
    using Alias = services::PushClient::Alias;

    static JPushSetTagsAndAlias& sharedJPushTagsAndAlias();

    void setTags(Tags tags, Alias alias);
    static void analyseInput(Alias& alias, Tags& tags);
    void tagsAliasCallback(int resultCode, const Tags& tags, const Alias& alias);
    // A readable form of the set; nothing for an empty one.
    static std::optional<std::string> logSet(const std::set<std::string>& tags);
    void resetTags();
    void resetAlias();

private:
    JPushSetTagsAndAlias() = default;
};
