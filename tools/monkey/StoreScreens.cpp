// The store's tabs (real web pages from the book stand-in, in WebKitGTK) and
// the native search page.
#include "app/AppDelegate.h"
#include "app/RCBookViewController.h"
#include "storepages/DUVOSearchMineVCtrl.h"
#include "storepages/StorePages.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

namespace {

    MonkeyScreen tab(std::string name, std::string what, int index)
    {
        return {
            std::move(name),
            std::move(what),
            [index](Stage& stage) -> std::optional<std::string> {
                // A link tapped just before may still push its page: the
                // engine's message comes in real time, after the tab was shown.
                std::shared_ptr<RCBookTabWebViewController> page;
                for (int attempt = 0; attempt < 3 && !page; ++attempt) {
                    if (attempt > 0)
                        stage.waitFor([] { return false; }, 0.5);
                    if (auto failure = stage.showTab(index))
                        return failure;
                    page = std::dynamic_pointer_cast<RCBookTabWebViewController>(stage.topOfTab(index));
                }
                if (!page)
                    return "the tab shows no store page but " + Stage::describe(stage.topOfTab(index))
                        + " over " + std::to_string(stage.tabNavigation(index)->viewControllers().size() - 1)
                        + " pages";
                // The page loads from the stand-in in the engine's own processes.
                auto loaded = [&] {
                    auto view = page->bookWebView();
                    return view && !view->isLoading() && view->estimatedProgress() >= 1
                        && !view->title().empty() && view->hasPicture();
                };
                if (!stage.waitFor(loaded, 90))
                    return "the tab's page did not load";
                // Not a failure when it does not come: the run then starts on
                // whatever the engine has drawn by then.
                stage.waitForPaint(*page->bookWebView(), 10);
                stage.settle(0.5);
                return std::nullopt;
            },
            [index](Stage& stage) {
                auto tabs = stage.tabs();
                return tabs && tabs->tabBarController()->selectedIndex() == static_cast<std::size_t>(index)
                    && std::dynamic_pointer_cast<RCBookTabWebViewController>(stage.topOfTab(index))
                    && !stage.app()->window()->rootViewController()->presentedViewController();
            },
            nullptr,
        };
    }

} // namespace

void addStoreScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back(tab("store", "the store tab's web page and its bridge", Stage::kStoreTab));
    all.push_back(tab("category", "the category tab's web page", Stage::kCategoryTab));
    all.push_back(tab("ranking", "the ranking tab's web page and its two lists", Stage::kRankingTab));
    all.push_back({
        "search",
        "the search page: the search box, hot words, history, suggestions",
        [](Stage& stage) -> std::optional<std::string> {
            if (std::dynamic_pointer_cast<DUVOSearchMineVCtrl>(stage.topOfTab(Stage::kStoreTab)))
                return std::nullopt;
            // As for the tabs: a book's page pushed late by a link tapped
            // before is left, and the search page asked for again.
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (attempt > 0)
                    stage.waitFor([] { return false; }, 0.5);
                if (auto failure = stage.showTab(Stage::kStoreTab))
                    return failure;
                auto page
                    = std::dynamic_pointer_cast<RCBookTabWebViewController>(stage.topOfTab(Stage::kStoreTab));
                if (!page)
                    continue;
                page->searchAction();
                stage.settle(1);
                if (std::dynamic_pointer_cast<DUVOSearchMineVCtrl>(stage.topOfTab(Stage::kStoreTab)))
                    return std::nullopt;
            }
            return "the search page did not open: the store tab shows "
                + Stage::describe(stage.topOfTab(Stage::kStoreTab));
        },
        [](Stage& stage) {
            return std::dynamic_pointer_cast<DUVOSearchMineVCtrl>(stage.topOfTab(Stage::kStoreTab))
                != nullptr;
        },
        nullptr,
    });
}

MONKEY_SCREENS(addStoreScreens);

} // namespace monkey
