// A store page's "去绑定" opens the phone binding screen in a navigation of its
// own over the root, with the page as its delegate.
#include "accountscreens/QENBondViewController.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shellui/PageHelpers.h"
#include "storepages/StoreNavigation.h"
#include "tests/app/AppFixture.h"

namespace {

// Launches the app, calls the shared StoreNavigation's bindPhone for the page in front, then
// checks the screen that comes up and the delegate it reports back to.
class StoreBindingTest : public testsupport::AppFixture { };

TEST_F(StoreBindingTest, aStorePageBindsAPhoneInAScreenOfItsOwn)
{
    // Set before launch(), so that the page found in front is not the intro.
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    auto delegate = launch();
    auto page = PageHelpers::findBestViewController(delegate->window()->rootViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(StoreNavigation::shared().bindPhone) << "the app fills the binding in";
    struct Heard : QENUserCenterProtocol {
        std::string phone;
        void bondSucceedWithResult(const std::string& result) override { phone = result; }
        bool respondsToBondSucceed() const override { return true; }
    };
    // Held here for the whole test, since the screen's delegate() is a weak pointer that keeps
    // nothing alive.
    auto heard = std::make_shared<Heard>();
    auto made = StoreNavigation::shared().bindPhone(*page, heard);
    settle();
    // The cast gives null when some other controller is in front, so the assertion below also
    // checks the screen's type.
    auto screen = std::dynamic_pointer_cast<QENBondViewController>(
        PageHelpers::findBestViewController(delegate->window()->rootViewController()));
    ASSERT_TRUE(screen);
    EXPECT_EQ(made, screen) << "the page keeps the screen it gets";
    EXPECT_EQ(screen->bondKind(), 0);
    auto navigation = screen->navigationController();
    ASSERT_TRUE(navigation && navigation->presentingViewController());
    EXPECT_EQ(navigation->viewControllers().front(), screen) << "the root of a stack of its own";

    // An expired delegate locks to null and fails the comparison, so the call through it below is
    // never made on null.
    auto told = screen->delegate().lock();
    ASSERT_EQ(told, heard) << "the page is the screen's delegate";
    told->bondSucceedWithResult("13800138000");
    EXPECT_EQ(heard->phone, "13800138000");
}

} // namespace
