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

namespace bookservice {

void addExtraRoutes(BookData& data)
{
    addSessionRoutes(data);
    auto shop = PurchaseShop::addRoutes(data);
    addAppRoutes(data);
    addShelfRoutes(data);
    addStorePages(data);
    // The menu shows the shop's balance and the state of the rewards.
    addSideMenuRoutes(data, [shop](const std::string& passid, foundation::Value& info) {
        fillRewardUserInfo(*shop, passid, info);
    });
    addRecordRoutes(data, shop);
    addVipRoutes(data);
}

} // namespace bookservice
