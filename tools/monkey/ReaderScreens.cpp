// The reading screen in each page-turn style, and what it opens: the
// catalogue, the options sheet and the settings pages.
#include "bookdata/BookType.h"
#include "reader/DUVOFolivo.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/controls/BookCatalogVCtrl.h"
#include "reader/controls/FlipStyleVCtrl.h"
#include "reader/controls/MoreSettingVCtrl.h"
#include "reader/controls/OptionViewController.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <algorithm>

namespace monkey {

namespace {

    // The sample novel of 320 chapters.
    constexpr const char* kNovel = "10003";
    // Stage::openBook takes the book type as a plain unsigned number, so the enum is converted
    // once here for the openers below.
    constexpr unsigned kNovelType = static_cast<unsigned>(BookType::OnlineNovel);

    // The page on screen is one of the chapter's pages.
    bool pageInRange(Stage& stage)
    {
        // Run after each event by the screens that name it as their holds check. It has nothing to
        // judge, and so passes, when no reader is open, a layout is still running, or no page is
        // on show.
        auto screen = stage.reader();
        if (!screen || screen->isLayingOut())
            return true;
        auto shown = screen->currentReaderPage();
        // Page numbers start at 0, so a chapter of 12 pages allows 0 to 11. The max keeps page 0
        // valid when the total is 0; a negative page fails.
        return !shown
            || (shown->currentPage() >= 0 && shown->currentPage() < std::max(1, shown->totalPage()));
    }

    // Opens the novel without animation, then has the reader show its drawer. The drawer is
    // presented by the reading screen itself, so it is looked up there and not on the tab's stack.
    std::optional<std::string> openCatalogue(Stage& stage)
    {
        if (auto failure = stage.openBook(kNovel, kNovelType, Stage::kNoAnimation))
            return failure;
        auto screen = stage.reader();
        screen->callDrawerView();
        stage.settle(1);
        // The cast gives null both when nothing is presented and when something else is, so either
        // case is reported as an error.
        auto catalogue = std::dynamic_pointer_cast<BookCatalogVCtrl>(screen->presentedViewController());
        if (!catalogue)
            return "the catalogue did not open";
        // A tap beside the drawer closes it.
        stage.aimAt(catalogue->contentView());
        return std::nullopt;
    }

    // Works like openCatalogue, except that the sheet is presented by the shelf tab's navigation
    // controller, which is where both this function and the screen's isShown look for it.
    std::optional<std::string> openOptions(Stage& stage)
    {
        if (auto failure = stage.openBook(kNovel, kNovelType, Stage::kNoAnimation))
            return failure;
        stage.reader()->showOptionSettingViewController();
        stage.settle(1);
        auto sheet = stage.tabNavigation(Stage::kShelfTab)->presentedViewController();
        auto options = Stage::shownAs<OptionViewController>(sheet);
        if (!options)
            return "the options sheet did not open";
        // A tap above the sheet closes it.
        stage.aimAt(options->view());
        return std::nullopt;
    }

    // The settings page is pushed on the shelf tab's stack, not presented, so success is judged by
    // the tab's top controller and no aim is set.
    std::optional<std::string> openSettings(Stage& stage)
    {
        if (auto failure = stage.openBook(kNovel, kNovelType, Stage::kNoAnimation))
            return failure;
        stage.reader()->callShoreMore();
        stage.settle(1);
        if (!std::dynamic_pointer_cast<MoreSettingVCtrl>(stage.topOfTab(Stage::kShelfTab)))
            return "the settings page did not open";
        return std::nullopt;
    }

} // namespace

void addReaderScreens(std::vector<MonkeyScreen>& all)
{
    // Both arrays are indexed by mode, and the same number goes to openBook as the page-turn
    // style. Their order must therefore follow the reader's numbering: mode 1 makes
    // "reader-scroll", turning pages "by sliding".
    const char* styles[] = { "curl", "scroll", "none" };
    const char* ways[] = { "with the page curl", "by sliding", "without animation" };
    for (int mode = 0; mode < 3; ++mode)
        all.push_back({
            std::string("reader-") + styles[mode],
            std::string("the reading screen turning pages ") + ways[mode]
                + ": bars, sheets, chapters fetched as they are read",
            [mode](Stage& stage) { return stage.openBook(kNovel, kNovelType, mode); },
            [](Stage& stage) { return stage.reader() != nullptr; },
            pageInRange,
        });
    all.push_back({
        "catalogue",
        "the chapter list over the reading screen, with its fast-scroll handle",
        openCatalogue,
        [](Stage& stage) {
            // Closing the drawer counts as leaving the screen, even though the book is still open
            // behind it.
            auto screen = stage.reader();
            return screen && std::dynamic_pointer_cast<BookCatalogVCtrl>(screen->presentedViewController());
        },
        pageInRange,
    });
    all.push_back({
        "reader-options",
        "the options sheet over the book: brightness, backgrounds, font size, spacing",
        openOptions,
        [](Stage& stage) {
            // The reader has to be open as well as the sheet; either one missing counts as away.
            return stage.reader()
                && Stage::shownAs<OptionViewController>(
                    stage.tabNavigation(Stage::kShelfTab)->presentedViewController());
        },
        pageInRange,
    });
    all.push_back({
        "reader-settings",
        "the reader's settings pages: more settings and the page-turn style",
        openSettings,
        [](Stage& stage) {
            // Open accepts only the more-settings page, but the page-turn style page counts as
            // shown too, so moving on to it does not send the run back home.
            auto top = stage.topOfTab(Stage::kShelfTab);
            return std::dynamic_pointer_cast<MoreSettingVCtrl>(top)
                || std::dynamic_pointer_cast<FlipStyleVCtrl>(top);
        },
        nullptr,
    });
}

MONKEY_SCREENS(addReaderScreens);

} // namespace monkey
