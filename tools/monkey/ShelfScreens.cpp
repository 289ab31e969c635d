// The shelf tab and the pages its add sheet opens.
#include "app/RCBookViewController.h"
#include "shelf/BookShelfView.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/DUVOCloudBookManagerViewController.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

namespace {

    // A page pushed on the shelf's stack, as the add sheet pushes it.
    template <class Page> MonkeyScreen shelfPage(std::string name, std::string what)
    {
        // Filled by position: name, description, how to open the page, whether it is on show, and
        // no further check.
        return {
            std::move(name),
            std::move(what),
            [](Stage& stage) -> std::optional<std::string> {
                // A page already on top is kept, so asking for it again does not stack a second
                // copy.
                if (std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab)))
                    return std::nullopt;
                // showTab takes the shelf's stack back to its root, so the new page lies directly
                // over the shelf.
                if (auto failure = stage.showTab(Stage::kShelfTab))
                    return failure;
                stage.tabNavigation(Stage::kShelfTab)->pushViewController(std::make_shared<Page>(), true);
                // The push is animated; ten steps of 0.1 s let it finish before the page is used.
                stage.settle(1);
                return std::nullopt;
            },
            [](Stage& stage) {
                // Only the top page counts: anything pushed over it makes this false.
                return std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab)) != nullptr;
            },
            nullptr,
        };
    }

} // namespace

void addShelfScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "shelf",
        "the shelf tab: the books of the sample service, edit mode, the add sheet",
        [](Stage& stage) { return stage.showTab(Stage::kShelfTab); },
        [](Stage& stage) {
            auto shelf = stage.shelf();
            // The tab keeps its stack while another tab is selected, so the top page alone does
            // not prove the shelf is on show.
            return shelf && stage.topOfTab(Stage::kShelfTab) == shelf
                && stage.tabs()->tabBarController()->selectedIndex() == std::size_t(Stage::kShelfTab);
        },
        [](Stage& stage) {
            // Whatever happens, the grid shows what the shelf holds.
            auto shelf = stage.shelf();
            // Without a shelf there is nothing to compare, and the check passes.
            return !shelf || shelf->shelfView()->bookCount() == shelf->booksArray().size();
        },
    });
    all.push_back(shelfPage<DUVORecentReadVCtrl>("recent-reads", "the recent reads page of the add sheet"));
    all.push_back(shelfPage<DUVOCloudBookManagerViewController>(
        "cloud-shelf", "the cloud shelf page of the add sheet"));
}

MONKEY_SCREENS(addShelfScreens);

} // namespace monkey
