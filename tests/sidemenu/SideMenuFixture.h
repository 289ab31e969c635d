// Fixture for the side menu and its pages: a fresh home and store, the
// stand-in book service on loopback, a session user, the manual clock, and a
// page inside the root navigation controller of the headless host's window.
#pragma once

#include "account/DUVOApplication.h"
#include "account/session/AccountPageLinks.h"
#include "account/session/AccountScreenLinks.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/Commons.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "sidemenu/SideMenuLinks.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/BookServiceFixture.h"
#include "tests/support/ShownMessages.h"

#include <memory>
#include <string>

class SideMenuFixture : public testsupport::BookServiceFixture {
protected:
    void SetUp() override
    {
        BookServiceFixture::SetUp();
        // The process's links and login style, put back after the test.
        m_pageLinks = AccountPageLinks::shared();
        m_screenLinks = AccountScreenLinks::shared();
        m_selectLoginStyle = DUVOApplication::sharedApplication().selectLoginStyle();
        testsupport::usePhoneScreen();
        RCCoreDataManager::defaultManager();
        SideMenuLinks::shared().reset();
        net::Reachability::setOverride(true);
        window = host.keyWindow();
    }
    void TearDown() override
    {
        waitForStoreWriters();
        SideMenuLinks::shared().reset();
        window.reset();
        ui::Application::shared().reset();
        DUVOApplication::sharedApplication().setUser(nullptr);
        DUVOApplication::sharedApplication().setSyncRecentRead(false);
        net::Reachability::reset();
        AccountPageLinks::shared() = m_pageLinks;
        AccountScreenLinks::shared() = m_screenLinks;
        DUVOApplication::sharedApplication().setSelectLoginStyle(m_selectLoginStyle);
        BookServiceFixture::TearDown();
    }

    // An anonymous user, or a registered one (the keychain agrees with the record).
    std::shared_ptr<User> signIn(bool registered, std::int64_t passid = 900001)
    {
        auto user = std::make_shared<User>();
        user->passid = passid;
        user->is_auto_register = registered ? 0 : 1;
        user->nickname = registered ? "读者甲" : "游客";
        user->checkin = 1;
        user->token = "token-" + std::to_string(passid);
        auto& session = DUVOApplication::sharedApplication();
        session.setUser(user);
        EXPECT_TRUE(session.setFolivoPassId(passid));
        EXPECT_TRUE(session.setIs_auto_register(user->is_auto_register));
        return user;
    }

    // `page` at the root of the window's navigation controller, laid out.
    std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<ui::ViewController>& page)
    {
        auto navigation = DUVOBaseNavCtrl::make(page);
        window->setRootViewController(navigation);
        settle();
        return navigation;
    }
    std::shared_ptr<ui::ViewController> top()
    {
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
        return navigation ? navigation->topViewController() : nullptr;
    }
    // Lets animations end and queued work run.
    void settle(double seconds = 1)
    {
        window->layoutIfNeeded();
        host.advance(seconds);
        foundation::RunLoop::drain();
        host.advance(0);
        window->layoutIfNeeded();
    }
    // Waits for requests of a route to reach the stand-in.
    bool waitForRoute(const std::string& route, std::size_t count = 1)
    {
        return waitFor([&] {
            std::size_t seen = 0;
            for (const auto& request : service().requests())
                seen += (request.c + "." + request.a) == route;
            return seen >= count;
        });
    }
    std::shared_ptr<ui::Image> shoot(const std::string& name)
    {
        auto shot = host.screenshot();
        const auto file = home() / (name + ".png");
        EXPECT_TRUE(shot->writePng(file));
        keepForReview(file);
        return shot;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    testsupport::ShownMessages shown;

private:
    AccountPageLinks m_pageLinks;
    AccountScreenLinks m_screenLinks;
    int m_selectLoginStyle = 0;
};
