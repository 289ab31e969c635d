// TabBarBadge puts a small red dot on a tab of a tab bar and takes it away
// again. A dot is a subview of the tab bar tagged with the tab's index plus
// 888; its place assumes five equal tabs. Main thread.
#pragma once

#include "platform/ui/TabBarController.h"

#include <cstdint>

struct TabBarBadge {
    static constexpr int kTagBase = 888;
    static constexpr double kSide = 10;

    // Replaces any dot of that tab with a new one.
    static void showBadgeOnItemIndex(ui::TabBar& tabBar, std::int32_t index);
    static void hideBadgeOnItemIndex(ui::TabBar& tabBar, std::int32_t index);
    // Removes every dot of that tab.
    static void removeBadgeOnItemIndex(ui::TabBar& tabBar, std::int32_t index);
};
