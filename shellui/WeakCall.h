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

template <class Page, class Action> auto weakCall(std::weak_ptr<Page> page, Action action)
{
    return [page = std::move(page), action = std::move(action)](auto&&... args) {
        if (auto self = page.lock())
            weakcall_detail::call(action, *self, std::forward<decltype(args)>(args)...);
    };
}
