// The buy and recharge records (web pages of the book stand-in in WebKitGTK,
// with their month and year pickers) and the VIP free list and privileges
// pages, pushed on the root stack as the side menu pushes them. The VIP
// button may lead to the VIP purchase page and its payment dialog: the
// balance may change only by an answer of the service.
#include "account/DUVOApplication.h"
#include "app/AppDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "purchases/DUVOFreeListVCtrl.h"
#include "purchases/DUVOVipPowerVCtrl.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargeUploader.h"
#include "purchases/RecordPages.h"
#include "storepages/StorePages.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <cstdio>
#include <set>

namespace monkey {

namespace {

    // The balances the service has answered: the one at the start, those of
    // recharges, and those other screens took from their answers while the
    // run was away (a reply may also land after the run came back). On the
    // pages the balance may only take one of them.
    struct RecordBalance {
        std::set<std::int64_t> answered;
        foundation::Observation changed;

        static RecordBalance& shared()
        {
            static RecordBalance balance;
            return balance;
        }
        static std::int64_t current()
        {
            auto user = DUVOApplication::sharedApplication().user();
            return user ? user->currency_total : 0;
        }
        void start()
        {
            answered.insert(current());
            changed = foundation::NotificationCenter::defaultCenter().addObserver(
                RechargeUploader::kBalanceChangedNotification,
                [this](const foundation::Notification&) { answered.insert(current()); });
        }
    };

    std::shared_ptr<ui::ViewController> rootTop(Stage& stage)
    {
        auto delegate = stage.app();
        auto root = delegate ? delegate->rootNavigationController() : nullptr;
        return root ? root->topViewController() : nullptr;
    }

    // `also` names what the page opens itself that still counts as the page.
    template <class Page>
    MonkeyScreen rootPage(std::string name, std::string what, std::function<bool(ui::ViewController&)> also)
    {
        return {
            std::move(name),
            std::move(what),
            [](Stage& stage) -> std::optional<std::string> {
                if (auto failure = stage.showTab(Stage::kShelfTab))
                    return failure;
                auto root = stage.app()->rootNavigationController();
                if (!root)
                    return "the app has no root stack";
                root->pushViewController(std::make_shared<Page>(), true);
                stage.settle(1);
                auto shown = std::dynamic_pointer_cast<Page>(rootTop(stage));
                if (!shown)
                    return "the page did not open";
                if constexpr (std::is_base_of_v<RecordWebPage, Page>) {
                    auto loaded = [&] {
                        auto view = shown->bookWebView();
                        return view && !view->isLoading() && view->estimatedProgress() >= 1;
                    };
                    if (!stage.waitFor(loaded, 30))
                        return "the page did not load";
                } else {
                    if (!stage.waitFor([&] { return !shown->freeListArray().empty(); }, 30))
                        return "the list did not load";
                }
                stage.settle(0.5);
                RecordBalance::shared().start();
                return std::nullopt;
            },
            [also](Stage& stage) {
                auto top = rootTop(stage);
                return top && (std::dynamic_pointer_cast<Page>(top) || (also && also(*top)));
            },
            [also](Stage& stage) {
                // Away from the page (the shelf, a book) other screens' answers
                // move the balance; on it, it only takes a balance answered.
                auto top = rootTop(stage);
                auto& balance = RecordBalance::shared();
                if (!top || !(std::dynamic_pointer_cast<Page>(top) || (also && also(*top)))) {
                    balance.answered.insert(RecordBalance::current());
                    return true;
                }
                if (balance.answered.count(RecordBalance::current()))
                    return true;
                std::fprintf(stderr, "monkey: the balance became %lld, which no answer gave\n",
                    static_cast<long long>(RecordBalance::current()));
                return false;
            },
        };
    }

    bool openedByVipPages(ui::ViewController& page)
    {
        return dynamic_cast<VIPRechargeViewController*>(&page)
            || dynamic_cast<DUVODetailFreeListVCtrl*>(&page);
    }

} // namespace

void addRecordScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back(rootPage<DUVOBuyRecordVCtrl>(
        "buy-records", "the buy records: novels by month (the month picker), printed books", nullptr));
    all.push_back(rootPage<MineRechargeRecordVCtrl>(
        "recharge-records", "the recharge records by year (the year picker)", nullptr));
    all.push_back(rootPage<DUVOFreeListVCtrl>("vip-free-list",
        "the VIP free list: pages, the trial or VIP button, a book's page", openedByVipPages));
    all.push_back(rootPage<DUVOVipPowerVCtrl>(
        "vip-privileges", "the VIP privileges page with this period's free books", openedByVipPages));
}

MONKEY_SCREENS(addRecordScreens);

} // namespace monkey
