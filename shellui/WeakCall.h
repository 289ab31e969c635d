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
#include <tuple>
#include <type_traits>
#include <utility>

namespace weakcall_detail {

// What an action takes after the page, where it has one signature (a member
// function, a function, a callable with one operator()); a generic callable
// has none to read.
template <class Action> struct AfterPage {
};
template <class R, class C, class... Ps> struct AfterPage<R (C::*)(Ps...)> {
    using type = std::tuple<Ps...>;
};
template <class R, class C, class... Ps>
struct AfterPage<R (C::*)(Ps...) const> : AfterPage<R (C::*)(Ps...)> {
};
template <class R, class C, class... Ps>
struct AfterPage<R (C::*)(Ps...) noexcept> : AfterPage<R (C::*)(Ps...)> {
};
template <class R, class C, class... Ps>
struct AfterPage<R (C::*)(Ps...) const noexcept> : AfterPage<R (C::*)(Ps...)> {
};
template <class R, class P, class... Ps> struct AfterPage<R (*)(P, Ps...)> {
    using type = std::tuple<Ps...>;
};
template <class R, class P, class... Ps>
struct AfterPage<R (*)(P, Ps...) noexcept> : AfterPage<R (*)(P, Ps...)> {
};
template <class Tuple> struct DropPage {
};
template <class P, class... Ps> struct DropPage<std::tuple<P, Ps...>> {
    using type = std::tuple<Ps...>;
};
template <class Action>
requires requires { &Action::operator(); }
struct AfterPage<Action> : DropPage<typename AfterPage<decltype(&Action::operator())>::type> { };

// Brace initialisation refuses a narrowing conversion (double to bool, a
// pointer to bool, long to int) that a call would make without a word.
template <class T> struct Slot {
    T value;
};
template <class From, class To>
concept convertsWithoutNarrowing = requires(From&& from)
{
    Slot<To> { std::forward<From>(from) };
};

template <class Params, class... Args> struct WithoutNarrowing : std::true_type {
};
template <class... Ps, class... Args>
requires(sizeof...(Ps) == sizeof...(Args)) struct WithoutNarrowing<std::tuple<Ps...>, Args...>
    : std::bool_constant<(convertsWithoutNarrowing<Args, Ps> && ...)> {
};

template <class Action, class... Args> constexpr bool narrowsNone()
{
    if constexpr (requires { typename AfterPage<Action>::type; })
        return WithoutNarrowing<typename AfterPage<Action>::type, Args...>::value;
    else
        return true;
}

template <class Action, class Page, class... Args>
concept takesArguments = std::is_invocable_v<const Action&, Page&, Args...> && narrowsNone<Action, Args...>();
template <class Action, class Page, class... Args>
concept callable = takesArguments<Action, Page, Args...> || std::is_invocable_v<const Action&, Page&>;

// The block weakCall makes: it holds the page weakly and calls nothing once
// the page is gone.
template <class Page, class Action> class WeakBlock {
public:
    WeakBlock(std::weak_ptr<Page> page, Action action)
        : m_page(std::move(page))
        , m_action(std::move(action))
    {
    }
    template <class... Args>
    requires callable<Action, Page, Args...>
    void operator()(Args&&... args) const
    {
        auto self = m_page.lock();
        if (!self)
            return;
        if constexpr (takesArguments<Action, Page, Args...>)
            std::invoke(m_action, *self, std::forward<Args>(args)...);
        else
            std::invoke(m_action, *self);
    }

private:
    std::weak_ptr<Page> m_page;
    Action m_action;
};

} // namespace weakcall_detail

// `action` is a member function or a callable taking the page, and the
// block's own arguments (a gesture's recogniser) when it takes them; an action
// that takes neither the arguments nor the page alone, or takes them only by
// narrowing (a display link's time as a bool), makes a block nothing can call.
template <class Page, class Action> auto weakCall(std::weak_ptr<Page> page, Action action)
{
    return weakcall_detail::WeakBlock<Page, Action>(std::move(page), std::move(action));
}

// A page (a controller or a view) as a weak pointer of its own type, for
// weakCall; empty while no shared_ptr owns it yet.
template <class Page> std::weak_ptr<Page> weakPage(Page& page)
{
    return std::static_pointer_cast<Page>(page.weak_from_this().lock());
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
