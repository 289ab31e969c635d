// The recharge and VIP pages (real web pages of the book stand-in in
// WebKitGTK), with the payment dialog the app asks the user in: the run may
// buy coins, and the balance may change only by an answer of the service.
#include "account/DUVOApplication.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/PurchaseEntries.h"
#include "purchases/RechargeSidePages.h"
#include "purchases/RechargeUploader.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

namespace {

    // The balance the service last answered, and the app's.
    struct BalanceWatch {
        std::int64_t allowed = 0;
        foundation::Observation changed;

        static BalanceWatch& shared()
        {
            static BalanceWatch watch;
            return watch;
        }
        static std::int64_t current()
        {
            auto user = DUVOApplication::sharedApplication().user();
            return user ? user->currency_total : 0;
        }
        void start()
        {
            allowed = current();
            changed = foundation::NotificationCenter::defaultCenter().addObserver(
                RechargeUploader::kBalanceChangedNotification,
                [this](const foundation::Notification&) { allowed = current(); });
        }
    };

    template <class Page>
    MonkeyScreen page(std::string name, std::string what, void (*push)(ui::NavigationController&))
    {
        return {
            std::move(name),
            std::move(what),
            [push](Stage& stage) -> std::optional<std::string> {
                if (auto failure = stage.pushOnShelf(push))
                    return failure;
                auto shown = std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab));
                if (!shown)
                    return "the page did not open";
                if (!stage.waitForTitledPage(*shown))
                    return "the page did not load";
                stage.settle(0.5);
                BalanceWatch::shared().start();
                return std::nullopt;
            },
            [](Stage& stage) {
                auto top = stage.topOfTab(Stage::kShelfTab);
                if (auto page = std::dynamic_pointer_cast<MineRechargeVCtrl>(top)) {
                    // The guide presented over the page is away from it (its
                    // small back button would keep most of a run there); an
                    // alert, the payment dialog among them, is the page's own.
                    auto* navigation = page->navigationController();
                    auto presented = navigation ? navigation->presentedViewController() : nullptr;
                    return !presented || std::dynamic_pointer_cast<ui::AlertController>(presented) != nullptr;
                }
                return std::dynamic_pointer_cast<MineRechargeSuccessVCtrl>(top) != nullptr;
            },
            nullptr,
        };
    }

} // namespace

void addRechargeScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back(page<MineRechargeVCtrl>("recharge",
        "the recharge page: coin packages, the payment dialog, the guide, the other payment page",
        PurchaseEntries::pushRechargePage));
    all.push_back(page<VIPRechargeViewController>(
        "vip-recharge", "the VIP purchase page and its payment dialog", PurchaseEntries::pushVIPPage));
}

MONKEY_SCREENS(addRechargeScreens);

} // namespace monkey
