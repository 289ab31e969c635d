// ShownNavigationBar: a page pushed onto the window's root stack, whose bar
// is hidden under the side menu, shows the bar (its title and back button)
// while it is on the stack, and hides it again when it leaves for a page that
// had it hidden, so the side menu is not pushed down by an empty bar.
#pragma once

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <memory>
#include <optional>

class ShownNavigationBar {
public:
    void willAppear(ui::ViewController& page)
    {
        auto* navigation = page.navigationController();
        if (!navigation)
            return;
        if (!m_wasHidden) {
            m_wasHidden = navigation->isNavigationBarHidden();
            m_navigation = std::static_pointer_cast<ui::NavigationController>(navigation->shared_from_this());
        }
        navigation->setNavigationBarHidden(false, false);
    }
    void willDisappear(ui::ViewController& page)
    {
        auto navigation = m_navigation.lock();
        if (!navigation || !m_wasHidden.value_or(false))
            return;
        const auto& stack = navigation->viewControllers();
        const bool left = std::none_of(
            stack.begin(), stack.end(), [&](const auto& controller) { return controller.get() == &page; });
        if (left)
            navigation->setNavigationBarHidden(true, false);
    }

private:
    std::optional<bool> m_wasHidden;
    std::weak_ptr<ui::NavigationController> m_navigation;
};
