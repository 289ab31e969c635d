/*
 * Marks tabs with red dots that are found again by their tag alone, so no list of them is kept.
 */
#include "shellui/TabBarBadge.h"

#include "platform/ui/Color.h"

#include <cmath>
#include <memory>
#include <vector>

void TabBarBadge::showBadgeOnItemIndex(ui::TabBar& tabBar, std::int32_t index)
{
    // Without this, repeated calls would stack dots on the tab.
    removeBadgeOnItemIndex(tabBar, index);
    const ui::Rect frame = tabBar.frame();
    // For index 2 in a bar 320 wide: 2.6 / 5 * 320 = 166.4, rounded up to 167.
    auto dot = std::make_shared<ui::View>(ui::Rect {
        std::ceil((index + 0.6) / 5 * frame.width()), std::ceil(frame.height() * 0.1), kSide, kSide });
    dot->setBackgroundColor(ui::Color::rgb(255, 0, 0));
    dot->setCornerRadius(kSide / 2);
    dot->setTag(index + kTagBase);
    dot->setUserInteractionEnabled(false);
    tabBar.addSubview(dot);
}

void TabBarBadge::hideBadgeOnItemIndex(ui::TabBar& tabBar, std::int32_t index)
{
    removeBadgeOnItemIndex(tabBar, index);
}

void TabBarBadge::removeBadgeOnItemIndex(ui::TabBar& tabBar, std::int32_t index)
{
    std::vector<std::shared_ptr<ui::View>> dots;
    // Collected first, so the subview list is not changed while it is walked.
    for (const auto& view : tabBar.subviews())
        if (view->tag() == index + kTagBase)
            dots.push_back(view);
    for (const auto& dot : dots)
        dot->removeFromSuperview();
}
