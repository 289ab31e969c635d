// The feedback pages as the side menu opens them (its feedback row), and the
// user-centre page, which nothing in the app opens yet: it is pushed on the
// window's root navigation controller, where the menu's pages go.
#include "app/AppDelegate.h"
#include "platform/ui/SideMenuController.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "sidemenu/DUVOBookMineVCtrl.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "sidemenu/DUVOMyFeedBackViewController.h"
#include "sidemenu/SideMenuPages.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

namespace {

    // Null until the stage has launched the app, so the callers below test it before use.
    std::shared_ptr<DUVOBaseNavCtrl> feedbackRootNavigation(Stage& stage)
    {
        auto app = stage.app();
        return app ? app->rootNavigationController() : nullptr;
    }

    // Whether a page of the class is on the root stack.
    template <class Page> bool onRootStack(Stage& stage)
    {
        // The whole stack is searched, not just its top, so a page still counts while something it
        // pushed covers it. The replies page over the feedback form, for example, leaves the
        // "feedback" screen on show.
        auto navigation = feedbackRootNavigation(stage);
        if (!navigation)
            return false;
        for (const auto& page : navigation->viewControllers())
            if (std::dynamic_pointer_cast<Page>(page))
                return true;
        return false;
    }

    // Stricter than onRootStack: null as soon as another page covers the one asked for. The
    // openers use it to decide whether there is anything left to do and whether their last step
    // worked.
    template <class Page> std::shared_ptr<Page> topOfRoot(Stage& stage)
    {
        auto navigation = feedbackRootNavigation(stage);
        return navigation ? std::dynamic_pointer_cast<Page>(navigation->topViewController()) : nullptr;
    }

    // The feedback page, opened by the side menu's feedback action.
    std::optional<std::string> openFeedback(Stage& stage)
    {
        // A finger the run left down (a held edge swipe) would keep the stack in its transition.
        stage.host().touchCancel();
        if (topOfRoot<DUVOFeedbackVCtrl>(stage))
            return std::nullopt;
        // This launches the app if need be and empties the root stack down to its first page.
        // After it succeeds stage.app() is not null, which the next step relies on.
        if (auto failure = stage.showTab(Stage::kShelfTab))
            return failure;
        auto container = stage.app()->sideMenuViewController();
        // The left menu is wrapped in a navigation controller, so the menu page is found in two
        // casts. A null at either step ends in the one message below.
        auto menuNavigation = container
            ? std::dynamic_pointer_cast<ui::NavigationController>(container->leftMenuViewController())
            : nullptr;
        auto menu = menuNavigation
            ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(menuNavigation->topViewController())
            : nullptr;
        if (!menu)
            return "the side menu is not there";
        // The menu's own action is called rather than pushing a page here, so the path behind the
        // row is run as well.
        menu->gotoFeedbackAction();
        stage.settle(1);
        // The action reports nothing back, so the top of the stack is the proof; a failure names
        // the page found there instead.
        if (!topOfRoot<DUVOFeedbackVCtrl>(stage))
            return "the menu's feedback action opened "
                + Stage::describe(feedbackRootNavigation(stage)->topViewController());
        return std::nullopt;
    }

} // namespace

void addSideMenuFeedbackScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "feedback",
        "the feedback page: the form, the common questions, and the replies page it opens",
        openFeedback,
        [](Stage& stage) { return onRootStack<DUVOFeedbackVCtrl>(stage); },
        nullptr,
    });
    all.push_back({
        "my-feedback",
        "the user's feedback messages with the replies in bubbles",
        [](Stage& stage) -> std::optional<std::string> {
            // Done before the early return too, so that a page already open is also freed from a
            // finger left down.
            stage.host().touchCancel();
            if (topOfRoot<DUVOMyFeedBackViewController>(stage))
                return std::nullopt;
            // The replies page is reached through the feedback page. If the feedback page is
            // already on top, openFeedback returns at once and its form is used as it stands.
            if (auto failure = openFeedback(stage))
                return failure;
            // Not null here: openFeedback succeeds only with the feedback page on top.
            topOfRoot<DUVOFeedbackVCtrl>(stage)->replyButton();
            stage.settle(1);
            if (!topOfRoot<DUVOMyFeedBackViewController>(stage))
                return "\"客服回复\" did not open the replies page (the top is "
                    + Stage::describe(feedbackRootNavigation(stage)->topViewController()) + ")";
            return std::nullopt;
        },
        [](Stage& stage) { return onRootStack<DUVOMyFeedBackViewController>(stage); },
        nullptr,
    });
    all.push_back({
        "user-centre",
        "the user-centre page: header, account list, and what it opens",
        [](Stage& stage) -> std::optional<std::string> {
            stage.host().touchCancel();
            if (topOfRoot<DUVOBookMineVCtrl>(stage))
                return std::nullopt;
            if (auto failure = stage.showTab(Stage::kShelfTab))
                return failure;
            // Looked up after showTab, because on the first screen of a run it is showTab that
            // launches the app.
            auto navigation = feedbackRootNavigation(stage);
            if (!navigation)
                return std::string("the app has no root navigation controller");
            navigation->pushViewController(SideMenuPages::makeBookMine(), true);
            stage.settle(1);
            return std::nullopt;
        },
        [](Stage& stage) { return onRootStack<DUVOBookMineVCtrl>(stage); },
        nullptr,
    });
}

MONKEY_SCREENS(addSideMenuFeedbackScreens);

} // namespace monkey
