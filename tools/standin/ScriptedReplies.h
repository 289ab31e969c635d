#pragma once

// ScriptedReplies keeps the replies a test queued for a stand-in service, by
// route, each given out once and in the order queued. It takes no lock of its
// own: the service's state lock guards it.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace standin {

template <class Reply> class ScriptedReplies {
public:
    void queue(const std::string& route, Reply reply) { m_queued[route].push_back(std::move(reply)); }

    // The next reply queued for `route`, or nothing.
    std::optional<Reply> next(const std::string& route)
    {
        auto found = m_queued.find(route);
        if (found == m_queued.end() || found->second.empty())
            return std::nullopt;
        Reply reply = std::move(found->second.front());
        found->second.pop_front();
        return reply;
    }

private:
    std::map<std::string, std::deque<Reply>> m_queued;
};

} // namespace standin
