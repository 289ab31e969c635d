#include "account/QENUserInfo.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "accountscreens/QENSlideSwitchView.h"
#include "accountscreens/QENSwipeLoginViewController.h"
#include "accountscreens/QENSwipeMobileLoginViewController.h"
#include "accountscreens/QENSwipeOtherLoginViewController.h"
#include "platform/host/Driving.h"
#include "platform/ui/Application.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "tests/accountscreens/AccountScreenFixture.h"

#include <gtest/gtest.h>

namespace {

struct Tabs : QENSlideSwitchViewDataSource, QENSlideSwitchViewDelegate {
    std::vector<std::shared_ptr<ui::ViewController>> pages;
    std::vector<std::size_t> selected;
    std::size_t numberOfTabs(QENSlideSwitchView&) override { return pages.size(); }
    std::shared_ptr<ui::ViewController> slideSwitchViewViewForTab(
        QENSlideSwitchView&, std::size_t tab) override
    {
        return pages[tab];
    }
    void slideSwitchViewDidSelectedTab(QENSlideSwitchView&, std::size_t tab) override
    {
        selected.push_back(tab);
    }
};

class QENSwipeLoginTest : public AccountScreenFixture {
protected:
    std::shared_ptr<QENSwipeLoginViewController> open()
    {
        container = show(std::make_shared<QENSwipeLoginViewController>());
        mobile = std::dynamic_pointer_cast<QENSwipeMobileLoginViewController>(container->controllers().at(0));
        other = std::dynamic_pointer_cast<QENSwipeOtherLoginViewController>(container->controllers().at(1));
        return container;
    }
    std::shared_ptr<QENSwipeLoginViewController> container;
    std::shared_ptr<QENSwipeMobileLoginViewController> mobile;
    std::shared_ptr<QENSwipeOtherLoginViewController> other;
};

// Two equal tabs on a 320-point view: the indicator under tab 0. A finger
// dragging the pages moves the indicator with them and selects the tab whose
// page shows more, the delegate hearing each change once, back and forth;
// lifted, the pages settle on the selected tab. A tap on a tab goes back.
TEST_F(QENSwipeLoginTest, slideSwitchFollowsTheDrag)
{
    ui::Screen::main().setSize({ 320, 568 });
    auto tabs = std::make_shared<Tabs>();
    for (const char* title : { "一", "二" }) {
        auto page = std::make_shared<ui::ViewController>();
        page->setTitle(title);
        tabs->pages.push_back(page);
    }
    auto view = QENSlideSwitchView::make({ 0, 0, 320, 400 });
    view->setDataSource(tabs);
    view->setDelegate(tabs);
    view->isAverageTabItem = true;
    view->shadowImage = ui::Image::filled(ui::Color::black(), { 5, 2 });
    window->addSubview(view);
    view->createUI();
    view->layoutIfNeeded();
    EXPECT_EQ(tabs->selected, (std::vector<std::size_t> { 0 }));
    EXPECT_EQ(view->tabButton(0)->frame(), (ui::Rect { 0, 0, 160, 38 }));
    EXPECT_EQ(view->tabButton(1)->frame(), (ui::Rect { 160, 0, 160, 38 }));
    EXPECT_EQ(view->shadowImageView()->frame(), (ui::Rect { 15, 36, 130, 2 }));

    // The pages move with the finger from where the drag is recognised.
    const ui::Point start { 300, 200 };
    ASSERT_TRUE(host.touchDown({ start.x + ui::PanGestureRecognizer::kMinimumMovement, start.y }));
    host.advance(0.02);
    host.touchMove(start);
    const struct {
        double pulled; // how far the finger has moved left
        double offset; // the pages stop at the last one
        std::size_t selected;
        std::size_t heard;
        double indicatorX; // 15 + 160 x (offset / 320) while between pages
    } steps[] = { { 80, 80, 0, 1, 55 }, { 159, 159, 0, 1, 94.5 }, { 161, 161, 1, 2, 95.5 },
        { 250, 250, 1, 2, 140 }, { 330, 320, 1, 2, 140 }, { 140, 140, 0, 3, 85 }, { 200, 200, 1, 4, 115 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.pulled);
        host.advance(0.02);
        host.touchMove({ start.x - step.pulled, start.y });
        EXPECT_EQ(view->rootScrollView()->contentOffset().x, step.offset);
        EXPECT_EQ(view->selectedTab(), step.selected);
        EXPECT_TRUE(view->tabButton(step.selected)->isSelected());
        EXPECT_FALSE(view->tabButton(1 - step.selected)->isSelected());
        EXPECT_EQ(tabs->selected.size(), step.heard);
        EXPECT_EQ(tabs->selected.back(), step.selected);
        EXPECT_NEAR(view->shadowImageView()->frame().x(), step.indicatorX, 1e-6);
    }
    // Lifted, the pages settle on tab 1; the indicator stays where the last
    // step between the pages put it (an offset on a page changes nothing).
    host.touchUp({ start.x - 200, start.y });
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(view->rootScrollView()->contentOffset().x, 320);
    EXPECT_EQ(view->selectedTab(), 1u);
    EXPECT_EQ(tabs->selected.size(), 4u);
    EXPECT_NEAR(view->shadowImageView()->frame().x(), 175, 1);

    ASSERT_TRUE(host.tap(*view->tabButton(0)));
    ASSERT_TRUE(host::settle(host));
    EXPECT_EQ(view->selectedTab(), 0u);
    EXPECT_EQ(tabs->selected.back(), 0u);
    EXPECT_EQ(view->rootScrollView()->contentOffset().x, 0);
    EXPECT_EQ(view->shadowImageView()->frame(), (ui::Rect { 15, 36, 130, 2 }));
}

// The container shows the SMS tab first; the account tab focuses its name
// field when it comes into view; both pages keep what was typed.
TEST_F(QENSwipeLoginTest, containerBuildsBothTabsAndFocusesTheShownOne)
{
    open();
    ASSERT_TRUE(mobile && other);
    EXPECT_EQ(mobile->title(), "手机验证码登录");
    EXPECT_EQ(other->title(), "普通登录");
    EXPECT_EQ(container->slideSwitchView()->tabButton(0)->currentTitle(), "手机验证码登录");
    screenshot("swipe-login-mobile.png");
    type(*mobile->mobileTextField(), "138");
    host.tap(*container->slideSwitchView()->tabButton(1));
    host.advance(0.5);
    EXPECT_TRUE(other->userNameField()->isFirstResponder());
    screenshot("swipe-login-account.png");
    EXPECT_EQ(mobile->mobileTextField()->text(), "138");
    // The account tab's "忘记密码？" goes through the container.
    host.tap(*other->forgotPasswordButton());
    EXPECT_EQ(lastMessage(*container), QENRecoverPasswordLink::kNotBuiltMessage);
}

// Dragging the SMS tab's form ends editing.
TEST_F(QENSwipeLoginTest, draggingTheFormEndsEditing)
{
    open();
    ASSERT_TRUE(mobile->mobileTextField()->becomeFirstResponder());
    // From the empty part of the form below the button, as a thumb would.
    const ui::Point middle { 187, 560 };
    host.drag(middle, { middle.x, middle.y - 120 });
    host.advance(0.5);
    EXPECT_FALSE(mobile->mobileTextField()->isFirstResponder());
}

// The SMS tab: the get-code button follows the phone rule, a new number gets
// a registration code, the countdown starts a second later, and the one
// button registers with the number the code was asked for.
TEST_F(QENSwipeLoginTest, smsTabRegistersANewNumber)
{
    open();
    EXPECT_FALSE(mobile->getVerificationCodeButton()->isEnabled());
    type(*mobile->mobileTextField(), "137 0013 7000");
    EXPECT_TRUE(mobile->getVerificationCodeButton()->isEnabled());
    host.tap(*mobile->getVerificationCodeButton());
    ASSERT_TRUE(waitForRequests("/clientapi/phone/sendRegCode/quick", 1));
    ASSERT_TRUE(waitFor([&] { return mobile->timeCount() == 60; }));
    EXPECT_EQ(mobile->getVerificationCodeButton()->currentTitle(), "获取验证码");
    advance(1);
    EXPECT_EQ(mobile->getVerificationCodeButton()->currentTitle(), "59秒后重发");
    advance(59);
    EXPECT_EQ(mobile->getVerificationCodeButton()->currentTitle(), "重新获取");
    EXPECT_TRUE(mobile->getVerificationCodeButton()->isEnabled());

    type(*mobile->verificationCodeTextField(), accountService().lastCodeTo(kNewPhone));
    EXPECT_TRUE(mobile->submitButton()->enabled());
    // The field changes while the registration is on its way: the reply uses what was sent.
    accountService().holdReplies("/clientapi/phone/quickReg", true);
    host.tap(*mobile->submitButton()->button());
    ASSERT_TRUE(waitFor([&] { return accountService().heldReplies() == 1; }));
    mobile->mobileTextField()->setText("13900000000");
    accountService().holdReplies("/clientapi/phone/quickReg", false);
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
    EXPECT_EQ(QENUserInfo::sharedInstance().lastLoginAccount, kNewPhone);
}

// The account tab logs in with any account name and prefills the last one.
TEST_F(QENSwipeLoginTest, accountTabLogsInAndPrefillsTheLastAccount)
{
    makeAccount(kPhone, "fig roll 8");
    QENUserInfo::sharedInstance().saveLastLoginAccount(std::string(kPhone));
    open();
    EXPECT_EQ(other->userNameField()->text(), kPhone);
    EXPECT_EQ(mobile->mobileTextField()->text(), kPhone);
    EXPECT_TRUE(mobile->getVerificationCodeButton()->isEnabled());
    type(*other->passwordField(), "fig roll 8");
    host.tap(*container->slideSwitchView()->tabButton(1));
    host.advance(0.5);
    host.tap(*other->loginButton()->button());
    ASSERT_TRUE(waitFor([&] { return delegate->logins.size() == 1; }));
}

} // namespace
