/*
 * Hands tags and alias to the push client, reducing empty input to "none" on the way, and has
 * separate calls that clear them.
 */
#include "stats/JPushSetTagsAndAlias.h"

#include <algorithm>

namespace {

services::PushClient::Callback callback()
{
    // Captures nothing and looks the instance up when called, so the callback holds no pointer
    // that could go stale.
    return [](int code, const services::PushClient::Tags& tags, const services::PushClient::Alias& alias) {
        JPushSetTagsAndAlias::sharedJPushTagsAndAlias().tagsAliasCallback(code, tags, alias);
    };
}

} // namespace

JPushSetTagsAndAlias& JPushSetTagsAndAlias::sharedJPushTagsAndAlias()
{
    static JPushSetTagsAndAlias instance;
    return instance;
}

void JPushSetTagsAndAlias::setTags(Tags tags, Alias alias)
{
    // Must run before the moves below, which give both values away.
    analyseInput(alias, tags);
    services::PushClient::shared().setTags(std::move(tags), std::move(alias), callback());
}

void JPushSetTagsAndAlias::analyseInput(Alias& alias, Tags& tags)
{
    if (alias && alias->empty())
        alias.reset();
    // One non-empty tag keeps the whole set, empty texts included: {"", "a"} passes unchanged.
    if (tags && (tags->empty() || std::all_of(tags->begin(), tags->end(), [](const std::string& tag) {
            return tag.empty();
        })))
        tags.reset();
}

void JPushSetTagsAndAlias::tagsAliasCallback(int, const Tags&, const Alias&)
{
    // The answer is not used: the caller sets the tags again at its next
    // start-up or account switch.
}

std::optional<std::string> JPushSetTagsAndAlias::logSet(const std::set<std::string>& tags)
{
    if (tags.empty())
        return std::nullopt;
    std::string text = "{(";
    bool first = true;
    for (const auto& tag : tags) {
        text += first ? "\n    " : ",\n    ";
        text += tag;
        first = false;
    }
    return text + "\n)}";
}

void JPushSetTagsAndAlias::resetTags()
{
    // Goes straight to the client, because setTags() would turn the empty set into "none".
    services::PushClient::shared().setTags(std::set<std::string>(), callback());
}

void JPushSetTagsAndAlias::resetAlias()
{
    services::PushClient::shared().setAlias(std::string(), callback());
}
