// The side menu's screens with the real binding screen, against the stand-in
// account service.
#pragma once

#include "account/session/AccountScreenLinks.h"
#include "accountscreens/QENAccountEntries.h"
#include "platform/foundation/RunLoop.h"
#include "tests/sidemenu/SideMenuFixture.h"
#include "tests/support/AccountServiceFixture.h"
#include "tests/support/BindingSteps.h"

class SideMenuBindingFixture : public SideMenuFixture {
protected:
    void SetUp() override
    {
        SideMenuFixture::SetUp();
        ASSERT_TRUE(m_accounts.start());
        QENAccountEntries::connect();
        SideMenuLinks::shared().makeBondPhone = [](std::weak_ptr<QENUserCenterProtocol> delegate) {
            return AccountScreenLinks::shared().bindPhone(std::move(delegate));
        };
    }
    void TearDown() override
    {
        releasePages();
        AccountScreenLinks::shared() = {};
        testsupport::forgetAccountInfo();
        m_accounts.stop();
        foundation::RunLoop::drain();
        SideMenuFixture::TearDown();
    }
    // The test's own pages, let go before the stand-in stops.
    virtual void releasePages() { }

    accountservice::AccountService& accounts() { return m_accounts.service(); }

private:
    testsupport::AccountStandIn m_accounts;
};
