/*
 * Builds the one list of screens on first use, in a fixed order, and finds a screen in it by its
 * exact name.
 */
#include "tools/monkey/MonkeyScreen.h"

namespace monkey {

const std::vector<MonkeyScreen>& screens()
{
    static const std::vector<MonkeyScreen> all = [] {
        std::vector<MonkeyScreen> list;
        addGalleryScreens(list);
        addShelfScreens(list);
        addReaderScreens(list);
        addStoreScreens(list);
        addPurchaseScreens(list);
        addWifiScreens(list);
        addRechargeScreens(list);
        return list;
    }();
    return all;
}

// The pointer stays good because the list is const once built.
const MonkeyScreen* findScreen(const std::string& name)
{
    for (const auto& screen : screens())
        if (screen.name == name)
            return &screen;
    return nullptr;
}

} // namespace monkey
