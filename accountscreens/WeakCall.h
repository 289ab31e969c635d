// weakCall makes the block a control, gesture or link runs to call a method
// of a page it holds weakly: once the page is gone the block does nothing.
#pragma once

#include <functional>
#include <memory>

template <class Page> std::function<void()> weakCall(std::weak_ptr<Page> page, void (Page::*method)())
{
    return [page = std::move(page), method] {
        if (auto self = page.lock())
            ((*self).*method)();
    };
}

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
