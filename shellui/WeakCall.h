// Blocks that can outlive the page they call, each named for how it holds
// the page:
// - weakCall: a block that only calls its page (a gesture's, link's, bar
//   item's, look helper's, timer's or observer's); holds the page weakly and
//   does nothing once it is gone (controls have the same in
//   ui::Control::addTarget);
// - weakReply: a reply that only draws on its page or opens screens from it;
//   holds the page weakly, so a page the user left shows and opens nothing;
// - HeldPage: the replies of a request whose outcome counts beyond the page
//   (a login, a binding); they keep the page until one of them has run, so
//   what they do to the account happens after the user left too, and what
//   they draw lands on a page off the window.
// Whether a page the user left may still open anything is the reply's own
// question (a page off its stack has no navigation controller).
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace weakcall_detail {
// Overloads rather than `if constexpr` inside the generic lambda, which some
// compilers instantiate whole.
template <class Action, class Page, class... Args>
requires std::is_invocable_v<const Action&, Page&, Args...>
void call(const Action& action, Page& page, Args&&... args)
{
    std::invoke(action, page, std::forward<Args>(args)...);
}
template <class Action, class Page, class... Args>
requires(!std::is_invocable_v<const Action&, Page&, Args...>) void call(
    const Action& action, Page& page, Args&&...)
{
    std::invoke(action, page);
}
} // namespace weakcall_detail

// `action` is a member function or a callable taking the page, and the
// block's own arguments (a gesture's recogniser) when it takes them.
template <class Page, class Action> auto weakCall(std::weak_ptr<Page> page, Action action)
{
    return [page = std::move(page), action = std::move(action)](auto&&... args) {
        if (auto self = page.lock())
            weakcall_detail::call(action, *self, std::forward<decltype(args)>(args)...);
    };
}

// A network completion that runs `body` (the page first, then the reply's
// arguments) only while the page lives.
template <class Page, class Body> auto weakReply(const std::shared_ptr<Page>& page, Body body)
{
    return [weak = std::weak_ptr<Page>(page), body = std::move(body)](const auto&... args) {
        if (auto self = weak.lock())
            body(self, args...);
    };
}

// The replies of one request share the hold: whichever runs first lets the
// page go, and a second one of them runs nothing.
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
