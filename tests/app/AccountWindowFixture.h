// A window fixture with the stand-in account service started before the app,
// and the steps the window tests of the side menu and its login share.
#pragma once

#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "platform/ui/SideMenuController.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/AccountServiceFixture.h"
#include "tests/support/Guards.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace testsupport {

// `Window` is WindowFixture or ScaledWindowFixture.
template <class Window> class AccountWindowFixture : public Window {
protected:
    void SetUp() override
    {
        m_account = std::make_unique<AccountStandIn>();
        ASSERT_TRUE(m_account->start());
        Window::SetUp();
    }
    void TearDown() override
    {
        Window::TearDown();
        if (m_account)
            m_account->stop();
    }
    accountservice::AccountService& account() { return m_account->service(); }

    // The login screens are presented in a stack of their own.
    std::shared_ptr<ui::NavigationController> loginStack() const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(
            this->delegate->window()->rootViewController()->presentedViewController());
    }

    void openSideMenu()
    {
        auto shelf = this->delegate->bookViewController()->bookshelfViewController();
        auto button = this->backButton(shelf);
        ASSERT_TRUE(button);
        this->click(*button);
        ASSERT_TRUE(this->until([&] { return this->delegate->sideMenuViewController()->isMenuVisible(); }));
    }
    // Closes the open menu by a click on the shrunk shelf beside it.
    void closeSideMenu()
    {
        this->click({ 360, 333 });
        ASSERT_TRUE(this->until([&] { return !this->delegate->sideMenuViewController()->isMenuVisible(); }))
            << "the menu took no click";
    }

    // On a login phone page: `number` typed and its code asked for, then the
    // code typed and sent with the replies of `paths` held at the stand-in.
    // Answers the code page, null where a step failed.
    template <class PhonePage>
    std::shared_ptr<QENCheckIdentifyingCodeViewController> sendCodeHeld(
        PhonePage& page, const std::string& number, std::initializer_list<const char*> paths)
    {
        this->click(*page.mobileField());
        this->typeKeys(number);
        this->click(*page.finishButton()->button());
        std::shared_ptr<QENCheckIdentifyingCodeViewController> code;
        const bool shown = this->until([&] {
            code = this->template top<QENCheckIdentifyingCodeViewController>();
            return code && code->timeCount() > 0;
        });
        EXPECT_TRUE(shown) << "no code page counting down";
        if (!shown)
            return nullptr;
        for (auto path : paths)
            account().holdReplies(path, true);
        this->click(*code->verifyTextField());
        this->typeKeys(account().lastCodeTo(number));
        this->click(*code->nextStepBtn()->button());
        // The clock stands while the request is out: it would time out.
        const bool held = waitFor([&] { return account().heldReplies() == 1; }, kGuardSeconds);
        EXPECT_TRUE(held) << "no reply held at the stand-in";
        return held ? code : nullptr;
    }

private:
    std::unique_ptr<AccountStandIn> m_account;
};

} // namespace testsupport
