// A store page's "去绑定" opens the phone binding screen in a navigation of its
// own over the root, and the page hears the bound phone and closes it.
#include "accountscreens/QENBondViewController.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shellui/PageHelpers.h"
#include "storepages/StoreNavigation.h"
#include "tests/app/AppFixture.h"

namespace {

class StoreBindingTest : public testsupport::AppFixture { };

TEST_F(StoreBindingTest, aStorePageBindsAPhoneInAScreenOfItsOwn)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    auto delegate = launch();
    auto page = PageHelpers::findBestViewController(delegate->window()->rootViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(StoreNavigation::shared().bindPhone) << "the app fills the binding in";
    std::string bound;
    std::function<void()> close;
    StoreNavigation::shared().bindPhone(*page, [&](const std::string& phone, std::function<void()> dismiss) {
        bound = phone;
        close = std::move(dismiss);
    });
    settle();
    auto screen = std::dynamic_pointer_cast<QENBondViewController>(
        PageHelpers::findBestViewController(delegate->window()->rootViewController()));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->bondKind(), 0);
    auto navigation = screen->navigationController();
    ASSERT_TRUE(navigation && navigation->presentingViewController());
    EXPECT_EQ(navigation->viewControllers().front(), screen) << "the root of a stack of its own";

    auto told = screen->delegate().lock();
    ASSERT_TRUE(told) << "the screen's delegate lives while it shows";
    told->bondSucceedWithResult("13800138000");
    EXPECT_EQ(bound, "13800138000");
    ASSERT_TRUE(close);
    close();
    settle();
    EXPECT_EQ(PageHelpers::findBestViewController(delegate->window()->rootViewController()), page);
}

} // namespace
