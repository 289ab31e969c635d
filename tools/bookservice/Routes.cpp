#include "tools/bookservice/Routes.h"

#include "tools/bookservice/AppRoutes.h"
#include "tools/bookservice/BookData.h"
#include "tools/bookservice/PurchaseRoutes.h"
#include "tools/bookservice/RecordRoutes.h"
#include "tools/bookservice/RewardRoutes.h"
#include "tools/bookservice/SessionRoutes.h"
#include "tools/bookservice/ShelfRoutes.h"
#include "tools/bookservice/SideMenuRoutes.h"
#include "tools/bookservice/StorePages.h"
#include "tools/bookservice/VipRoutes.h"

#include <memory>

namespace bookservice {

UserInfoFiller addExtraRoutes(BookData& data)
{
    auto shop = PurchaseShop::addRoutes(data);
    addAppRoutes(data);
    addShelfRoutes(data);
    addStorePages(data, shop);
    addRecordRoutes(data, shop);
    auto fillVip = addVipRoutes(data);
    // Every record the service answers carries the shop's balance, the
    // rewards' state and the VIP trial, so a login tells what the menu tells.
    // The nickname's filler comes with the side menu's routes, which take this filler themselves.
    auto fillNickname = std::make_shared<UserInfoFiller>();
    UserInfoFiller fill = [shop, fillVip, fillNickname](const std::string& passid, foundation::Value& info) {
        fillRewardUserInfo(*shop, passid, info);
        fillVip(passid, info);
        if (*fillNickname)
            (*fillNickname)(passid, info);
    };
    addSessionRoutes(data, fill);
    *fillNickname = addSideMenuRoutes(data, fill);
    return fill;
}

} // namespace bookservice
