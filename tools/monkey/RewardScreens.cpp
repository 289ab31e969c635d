// The reward pages (the sign-in and novice-award web pages of the book
// stand-in in WebKitGTK, the phone-binding reward page) and the automatic
// purchase list. The app's balance is only ever one the service holds.
#include "account/DUVOApplication.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/ValueReading.h"
#include "purchases/DUVOAutoBuyVCtrl.h"
#include "purchases/DUVOBindingPhoneVCtrl.h"
#include "purchases/RewardEntries.h"
#include "purchases/RewardPages.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <cstdio>
#include <set>
#include <type_traits>

namespace monkey {

namespace {

    // While the run is on the page, the app's balance changes only to what
    // the service holds, or back to a balance it showed before (the stored
    // user record read again): whenever it changes to a new value there, the
    // service is asked for the user's balance and must agree. Away from the
    // page (the shelf, a login) other answers of the service may set it; those
    // are taken as they are.
    struct RewardBalanceWatch {
        std::int64_t known = 0;
        std::set<std::int64_t> shown;

        static RewardBalanceWatch& shared()
        {
            static RewardBalanceWatch watch;
            return watch;
        }
        static std::int64_t current()
        {
            auto user = DUVOApplication::sharedApplication().user();
            return user ? user->currency_total : 0;
        }
        void start()
        {
            known = current();
            shown.insert(known);
        }
        template <class Page> bool holds(Stage& stage)
        {
            const std::int64_t now = current();
            if (now == known)
                return true;
            if (!std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab)) || shown.contains(now)) {
                known = now;
                shown.insert(now);
                return true;
            }
            std::optional<std::int64_t> service;
            bool answered = false;
            DUVONetworkAPIClient::sharedClient().startPublicRequest(
                DUVORequest::updateUserCurrency(), [&](std::shared_ptr<DUVOResponse> response) {
                    answered = true;
                    const foundation::Value* body
                        = response && !response->error() ? response->objectData() : nullptr;
                    const foundation::Value* data
                        = body ? foundation::ValueReading::member(*body, "data") : nullptr;
                    if (data && data->contains("currency_total"))
                        service = foundation::ValueReading::integerForKey(*data, "currency_total");
                });
            stage.waitFor([&] { return answered; }, 30);
            if (!service || *service != now) {
                std::fprintf(stderr, "monkey: the app shows %lld coins, the service holds %s\n",
                    static_cast<long long>(now), service ? std::to_string(*service).c_str() : "nothing");
                return false;
            }
            known = now;
            shown.insert(now);
            return true;
        }
    };

    template <class Page>
    MonkeyScreen rewardScreen(
        std::string name, std::string what, std::shared_ptr<ui::ViewController> (*make)(), bool webPage)
    {
        return {
            std::move(name),
            std::move(what),
            [make, webPage](Stage& stage) -> std::optional<std::string> {
                auto push = [make](ui::NavigationController& navigation) {
                    if (auto user = DUVOApplication::sharedApplication().user()) {
                        // A bound phone, so the reward page asks the service.
                        if (!user->phone || user->phone->empty())
                            user->phone = "13900001111";
                    }
                    navigation.pushViewController(make(), true);
                };
                if (auto failure = stage.pushOnShelf(push))
                    return failure;
                auto shown = std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab));
                if (!shown)
                    return "the page did not open";
                if constexpr (std::is_base_of_v<WebPageFrame, Page>) {
                    if (webPage && !stage.waitForTitledPage(*shown))
                        return "the page did not load";
                } else {
                    static_cast<void>(webPage); // only a web page waits for its title
                }
                if constexpr (std::is_same_v<Page, DUVOAutoBuyVCtrl>) {
                    // The flags are written by the store's writer; list them once they are in.
                    stage.waitFor(
                        [] {
                            auto books = RCBookInfoManager::getAllPurchaseBooks();
                            return books && books->size() >= 3;
                        },
                        10);
                    shown->initSettingTableViewData();
                }
                stage.settle(0.5);
                RewardBalanceWatch::shared().start();
                return std::nullopt;
            },
            [](Stage& stage) {
                return std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab)) != nullptr;
            },
            [](Stage& stage) { return RewardBalanceWatch::shared().holds<Page>(stage); },
        };
    }

    // Three VIP books that buy by themselves, so the list has switches to flip.
    std::shared_ptr<ui::ViewController> makeAutoBuyWithBooks()
    {
        const char* titles[] = { "盐田与远帆", "北窗夜话", "松间旧事" };
        for (int i = 0; i < 3; ++i) {
            const std::string id = std::to_string(39001 + i);
            if (RCBookInfoManager::getBookInfoByBookID(id))
                continue;
            RCBookInfoManager::createBookInfoWithParams(foundation::Value {
                { "id", 39001 + i }, { "title", titles[i] }, { "vip", 1 }, { "autoBuy", 1 } });
        }
        for (int i = 0; i < 3; ++i)
            RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(
                std::to_string(39001 + i), true, nullptr);
        return RewardEntries::makeAutoBuyPage();
    }

} // namespace

void addRewardScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back(rewardScreen<DUVOAutoBuyVCtrl>(
        "auto-buy", "the automatic purchase list and its switches", makeAutoBuyWithBooks, false));
    all.push_back(rewardScreen<MineSignInVCtrl>("sign-in",
        "the daily sign-in page: sign in, the jumps by tab, reload", RewardEntries::makeSignInPage, true));
    all.push_back(rewardScreen<DUVONoviceAwardVCtrl>("novice-award",
        "the novice-award page: the starter gift, the task jumps", RewardEntries::makeNoviceAwardPage, true));
    all.push_back(rewardScreen<DUVOBindingPhoneVCtrl>("phone-reward",
        "the phone-binding reward page and its button", RewardEntries::makeBindingPhonePage, false));
}

MONKEY_SCREENS(addRewardScreens);

} // namespace monkey
