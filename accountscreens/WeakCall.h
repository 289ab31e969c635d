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
