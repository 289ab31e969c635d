#include "platform/ui/SideMenuController.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/sidemenu/SideMenuFixture.h"

using bookservice::ScriptedReply;

class SideMenuScreenshotTest : public SideMenuFixture { };

// The open menu over its background: header, shortcuts and the service's rows
// (the web row's remind dot, the subtitle's orange number), nothing clipped.
TEST_F(SideMenuScreenshotTest, theOpenMenuShowsHeaderShortcutsAndRows)
{
    for (bool registered : { false, true }) {
        SCOPED_TRACE(registered);
        auto user = signIn(registered);
        user->vip_status = registered ? 1 : 0;
        auto menu = std::make_shared<DUVOLeftSideVCtrl>();
        auto content = std::make_shared<DUVOBaseVCtrl>();
        auto container = std::make_shared<ui::SideMenuController>(content, DUVOBaseNavCtrl::make(menu));
        container->setBackgroundImage(ui::Image::named("leftMenu-667h"));
        container->setPrefersNavigationBarHidden(true);
        auto root = DUVOBaseNavCtrl::make(container);
        window->setRootViewController(root);
        settle();
        container->presentLeftMenuViewController();
        settle();
        // The service's five rows; a registered user without the reward has no binding row.
        const std::size_t rows = registered ? 4 : 5;
        ASSERT_TRUE(waitFor([&] { return menu->leftSideManager().currentCellInfos().size() == rows; }));
        ASSERT_TRUE(waitFor([] { return !DUVOLeftSideManager::lastModified().empty(); }));
        waitForStoreWriters();
        ASSERT_TRUE(waitFor([&] { return menu->coinLabel()->text() == "余额：100 阅读币"; }));
        settle();
        auto shot = shoot(registered ? "sidemenu_registered" : "sidemenu_anonymous");
        // The avatar placeholder is drawn (light disc), not left blank.
        auto [r, g, b] = testsupport::rgbOf(shot->pixel(45 * 2, 60 * 2));
        EXPECT_GT(r + g + b, 500);
        EXPECT_EQ(menu->loginBtn()->isHidden(), registered);
        // The shortcuts show whole on the screen.
        for (const char* title : { "充值", "签到", "云书架", "WiFi传书", "我的" }) {
            auto label = host.findByText(title);
            ASSERT_TRUE(label) << title;
            const ui::Rect onScreen = label->convertRectTo(label->bounds(), nullptr);
            EXPECT_FALSE(onScreen.isEmpty()) << title;
            EXPECT_EQ(onScreen.intersection(window->bounds()), onScreen) << title;
        }
        window->setRootViewController(nullptr);
        settle();
    }
}
