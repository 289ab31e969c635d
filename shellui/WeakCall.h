// weakCall makes the block a gesture, link, bar item or look helper runs to
// call `action` on a page it holds weakly: once the page is gone the block
// does nothing. `action` is a member function or a callable taking the page,
// and the block's own arguments (a gesture's recogniser) when it takes them.
// Controls have the same in ui::Control::addTarget.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class Page, class Action> auto weakCall(std::weak_ptr<Page> page, Action action)
{
    return [page = std::move(page), action = std::move(action)](auto&&... args) {
        auto self = page.lock();
        if (!self)
            return;
        if constexpr (std::is_invocable_v<Action&, Page&, decltype(args)...>)
            std::invoke(action, *self, std::forward<decltype(args)>(args)...);
        else
            std::invoke(action, *self);
    };
}
