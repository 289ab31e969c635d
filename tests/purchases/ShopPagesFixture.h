// ShopPagesFixture: purchase pages in the headless host against the book
// stand-in, on the phone's screen, for a user with a bound phone whose phone
// reward is still to take, each page shown at the window's root in the app's
// navigation.
#pragma once

#include "account/DUVOApplication.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ShopFixture.h"

#include <cstdint>
#include <memory>

class ShopPagesFixture : public ShopFixture {
protected:
    explicit ShopPagesFixture(long long balance)
        : m_balance(balance)
    {
    }
    void SetUp() override
    {
        ShopFixture::SetUp();
        setBalance(m_balance);
        testsupport::usePhoneScreen();
        window = host.keyWindow();
        auto user = DUVOApplication::sharedApplication().user();
        user->phone = "13900001111";
        user->phone_reward = 1;
    }
    void TearDown() override
    {
        closePages();
        ShopFixture::TearDown();
    }
    // The window and every page in it gone.
    void closePages()
    {
        window.reset();
        ui::Application::shared().reset();
    }

    std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<ui::ViewController>& page)
    {
        auto navigation = DUVOBaseNavCtrl::make(page);
        window->setRootViewController(navigation);
        settle();
        return navigation;
    }
    void settle(double seconds = 0.5)
    {
        ui::Application::shared().layoutIfNeeded();
        host.advance(seconds);
        foundation::RunLoop::drain();
        ui::Application::shared().layoutIfNeeded();
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;

private:
    long long m_balance;
};
