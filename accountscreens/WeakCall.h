#pragma once

#include <memory>
#include <utility>

// weakReply makes a network completion that runs `body` (the page first, then
// the reply's arguments) only while the page lives: a page the user has left
// shows no indicator and opens nothing when its reply lands.
template <class Page, class Body> auto weakReply(const std::shared_ptr<Page>& page, Body body)
{
    return [weak = std::weak_ptr<Page>(page), body = std::move(body)](const auto&... args) {
        if (auto self = weak.lock())
            body(self, args...);
    };
}
