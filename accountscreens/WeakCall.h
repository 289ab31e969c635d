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

// HeldPage keeps a page until one of the replies it makes has run, so what a
// reply does to the account (cookie, user, the delegate's call) happens even
// after the user left; drawing on a page off screen shows nothing. The
// replies of one request share the hold: whichever runs lets the page go.
template <class Page> class HeldPage {
public:
    explicit HeldPage(std::shared_ptr<Page> page)
        : m_slot(std::make_shared<std::shared_ptr<Page>>(std::move(page)))
    {
    }
    template <class Body> auto reply(Body body) const
    {
        return [slot = m_slot, body = std::move(body)](const auto&... args) {
            if (auto self = std::exchange(*slot, nullptr))
                body(self, args...);
        };
    }

private:
    std::shared_ptr<std::shared_ptr<Page>> m_slot;
};
