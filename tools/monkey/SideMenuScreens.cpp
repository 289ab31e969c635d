// The side menu and the pages it opens that this folder builds: the menu
// opened from the shelf as a user opens it, and my account, the profile, the
// nickname page, an agreement and the about page pushed on the window's root
// stack as the menu pushes them. The profile's photo picker is scripted: each
// time the page is opened again it picks one of the app's own images.
#include "app/AppDelegate.h"
#include "platform/host/ScriptedImagePicker.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SideMenuController.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/EditNickNameVCtrl.h"
#include "sidemenu/RCProtocolController.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <filesystem>
#include <functional>

namespace monkey {

namespace {

    std::shared_ptr<DUVOBaseNavCtrl> sideMenuRootStack(Stage& stage)
    {
        auto delegate = stage.app();
        return delegate ? delegate->rootNavigationController() : nullptr;
    }

    bool sideMenuPageInStack(Stage& stage, const std::function<bool(const ui::ViewController&)>& is)
    {
        auto stack = sideMenuRootStack(stage);
        if (!stack)
            return false;
        for (const auto& page : stack->viewControllers())
            if (is(*page))
                return true;
        return false;
    }

    // The profile's picker for the whole run: one of the app's images each time.
    void scriptSideMenuPhoto()
    {
        static auto* picker = new host::ScriptedImagePicker();
        const auto folders = ui::Image::resourceFolders();
        if (!folders.empty())
            picker->chooseFile(folders.front() / "sidebar_mine_pho@2x.png");
    }

    // A page of this folder pushed on the window's root stack by `make`.
    template <class Page>
    MonkeyScreen sideMenuPage(std::string name, std::string what, std::function<std::shared_ptr<Page>()> make)
    {
        auto isPage
            = [](const ui::ViewController& page) { return dynamic_cast<const Page*>(&page) != nullptr; };
        return {
            std::move(name),
            std::move(what),
            [make, isPage](Stage& stage) -> std::optional<std::string> {
                auto stack = sideMenuRootStack(stage);
                if (stack && std::dynamic_pointer_cast<Page>(stack->topViewController()))
                    return std::nullopt;
                if (auto failure = stage.showTab(Stage::kShelfTab))
                    return failure;
                stack = sideMenuRootStack(stage);
                if (!stack)
                    return std::string("the window has no root stack");
                stack->pushViewController(make(), true);
                stage.settle(1);
                return sideMenuPageInStack(stage, isPage)
                    ? std::nullopt
                    : std::optional<std::string>("the page was not pushed");
            },
            // The page, or what it pushed over itself, is on show.
            [isPage](Stage& stage) { return sideMenuPageInStack(stage, isPage); },
            nullptr,
        };
    }

    template <class Page> MonkeyScreen sideMenuPage(std::string name, std::string what)
    {
        return sideMenuPage<Page>(std::move(name), std::move(what), [] { return std::make_shared<Page>(); });
    }

} // namespace

void addSideMenuScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "side-menu",
        "the left menu opened from the shelf: header, shortcuts, rows, and what they push",
        [](Stage& stage) -> std::optional<std::string> {
            auto delegate = stage.app();
            auto menu = delegate ? delegate->sideMenuViewController() : nullptr;
            if (menu && menu->isMenuVisible())
                return std::nullopt;
            if (auto failure = stage.showTab(Stage::kShelfTab))
                return failure;
            menu = stage.app()->sideMenuViewController();
            if (!menu)
                return std::string("the app has no side menu");
            menu->presentLeftMenuViewController();
            stage.settle(1);
            if (!menu->isMenuVisible())
                return std::string("the side menu did not open");
            if (auto left = menu->leftMenuViewController())
                stage.aimAt(left->view());
            return std::nullopt;
        },
        [](Stage& stage) {
            auto delegate = stage.app();
            auto menu = delegate ? delegate->sideMenuViewController() : nullptr;
            return menu && menu->isMenuVisible();
        },
        nullptr,
    });
    all.push_back(sideMenuPage<DUVOIndividualCenterVCtrl>(
        "my-account", "my account: balance, recharge, records, feedback, about"));
    all.push_back(sideMenuPage<DUVOEditProfile>(
        "profile", "the profile: avatar (a scripted photo picker), nickname, phone, password", [] {
            scriptSideMenuPhoto();
            return std::make_shared<DUVOEditProfile>();
        }));
    all.push_back(sideMenuPage<EditNickNameVCtrl>("nickname", "the nickname page: field and confirm button"));
    all.push_back(sideMenuPage<RCProtocolController>("side-agreement", "the service agreement text", [] {
        auto page = std::make_shared<RCProtocolController>();
        page->setType(RCProtocolController::ServiceAgreement);
        return page;
    }));
    all.push_back(sideMenuPage<DUVOAboutVCtrl>("about", "the about page: version, site, e-mail, QQ group"));
}

MONKEY_SCREENS(addSideMenuScreens);

} // namespace monkey
