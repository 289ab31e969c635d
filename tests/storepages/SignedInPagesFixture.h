// SignedInPagesFixture: web pages on the real engine (under Xvfb) against the
// stand-in book service, for a registered user, on the phone's screen in the
// headless host, with the network reachable.
#pragma once

#include "account/DUVOApplication.h"
#include "account/User.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/Commons.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/BookServiceFixture.h"
#include "tests/support/WebProcesses.h"

#include <cstdint>
#include <memory>
#include <string>

class SignedInPagesFixture : public testsupport::BookServiceFixture {
protected:
    static constexpr std::int64_t kPassId = 4242;

    void SetUp() override
    {
        BookServiceFixture::SetUp();
        testsupport::usePhoneScreen();
        net::Reachability::setOverride(true);
        Commons::setAdvertisingIdentifierProvider(
            [] { return std::string("0123456789abcdef0123456789abcdef"); });
        user = std::make_shared<User>();
        user->passid = kPassId;
        user->is_auto_register = 0;
        DUVOApplication::sharedApplication().setUser(user);
        window = host.keyWindow();
    }
    void TearDown() override
    {
        navigation.reset();
        window.reset();
        ui::Application::shared().reset();
        DUVOApplication::sharedApplication().setUser(nullptr);
        Commons::setAdvertisingIdentifierProvider(nullptr);
        net::Reachability::reset();
        BookServiceFixture::TearDown();
    }

    // A page in a navigation controller at the window's root.
    template <class Page> std::shared_ptr<Page> show(std::shared_ptr<Page> page)
    {
        navigation = DUVOBaseNavCtrl::make(page);
        window->setRootViewController(navigation);
        ui::Application::shared().layoutIfNeeded();
        return page;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<User> user;
    std::shared_ptr<ui::NavigationController> navigation;
};
