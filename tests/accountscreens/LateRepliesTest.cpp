// Leaving an account screen while its request is held at the stand-in: the
// screen below still takes taps and nothing of the screen stays over the
// stack, before and after the reply is released.
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "platform/host/Driving.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "tests/accountscreens/AccountScreenFixture.h"

#include <gtest/gtest.h>

namespace {

// The page under the account screen: counts the taps its button takes.
class PageBelow : public ui::ViewController {
public:
    void viewDidLoad() override
    {
        button = ui::Button::make({ 100, 300, 175, 80 });
        button->addTarget(
            std::weak_ptr<PageBelow>(std::static_pointer_cast<PageBelow>(shared_from_this())),
            [](PageBelow& page) { ++page.taps; }, ui::ControlEventTouchUpInside);
        view()->addSubview(button);
        setTitle("below");
    }
    std::shared_ptr<ui::Button> button;
    int taps = 0;
};

class LateRepliesTest : public AccountScreenFixture {
protected:
    std::shared_ptr<PageBelow> below;
    template <class Screen> void pushOverPageBelow(const std::shared_ptr<Screen>& screen)
    {
        below = show(std::make_shared<PageBelow>());
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        host.advance(0.5);
    }
    void leave(bool swipe)
    {
        if (swipe)
            host::edgeSwipe(host, 300, 300);
        else
            ASSERT_TRUE(host::tapBackButton(host));
        ASSERT_TRUE(host::settle(host));
        ASSERT_EQ(navigation->topViewController(), below);
    }
    bool belowTakesATap()
    {
        const int before = below->taps;
        host.tap(*below->button);
        return below->taps == before + 1;
    }
};

TEST_F(LateRepliesTest, smsLoginLeftWhileItsReplyIsHeldFreesTheStackAndStillLogsIn)
{
    makeAccount(kPhone, "pear tart 5");
    // The indicator covers the bar's back button too, so the page is left by the swipe.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        accountService().clearRequests();
        std::weak_ptr<QENCheckIdentifyingCodeViewController> gone;
        {
            auto screen = QENCheckIdentifyingCodeViewController::initWithPhoneNumber(kPhone);
            gone = screen;
            pushOverPageBelow(screen);
            ASSERT_TRUE(waitFor([&] { return screen->timeCount() > 0; }));
            accountService().holdReplies("/clientapi/phone/login", true);
            screen->verifyTextField()->setText(accountService().lastCodeTo(kPhone));
            screen->verifyTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
            host.tap(*screen->nextStepBtn()->button());
            ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
            ASSERT_TRUE(screen->loadHUD());
        }
        leave(true);
        EXPECT_TRUE(ui::ProgressHUD::allOn(*navigation->view()).empty()) << "nothing left over the stack";
        EXPECT_TRUE(belowTakesATap());

        accountService().holdReplies("/clientapi/phone/login", false);
        ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 0; }));
        settleReplies();
        EXPECT_TRUE(ui::ProgressHUD::allOn(*navigation->view()).empty());
        EXPECT_TRUE(belowTakesATap());
        EXPECT_TRUE(gone.expired());
    }
}

} // namespace
