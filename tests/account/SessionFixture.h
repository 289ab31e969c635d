// Shared set-up of the session tests: both stand-in services on loopback, a
// key window whose root page shows the session's alerts, the session's hooks
// installed with recorders, and helpers to find and answer an alert.
#pragma once

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/support/AccountServiceFixture.h"
#include "tests/support/Exchanges.h"
#include "tools/bookservice/BookService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

class SessionFixture : public testsupport::AccountServiceFixture {
protected:
    void SetUp() override
    {
        AccountServiceFixture::SetUp();
        net::Reachability::setOverride(true);
        m_books = std::make_unique<bookservice::BookService>(
            testsupport::sourceDir() / "tools" / "bookservice" / "data");
        ASSERT_NE(m_books->start(), 0);
        setenv(bookServiceVariable().c_str(), m_books->baseUrl().c_str(), 1);

        root = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        installHooks();
    }

    void TearDown() override
    {
        m_books->stop();
        foundation::RunLoop::drain();
        unsetenv(bookServiceVariable().c_str());
        ui::Application::shared().reset();
        AccountSession::install({});
        session().setUser(nullptr);
        net::Reachability::reset();
        AccountServiceFixture::TearDown();
    }

    // What a new process does at start: forget the session's user, read the stored one.
    void installHooks()
    {
        SessionHooks hooks;
        hooks.quitApplication = [this] { ++quits; };
        hooks.makeLoginViewController = [this] {
            auto screen = std::make_shared<ui::ViewController>();
            loginScreens.push_back(screen);
            return screen;
        };
        AccountSession::install(std::move(hooks));
    }

    static DUVOApplication& session() { return DUVOApplication::sharedApplication(); }
    bookservice::BookService& books() { return *m_books; }

    std::size_t requestsTo(const std::string& route) const
    {
        std::size_t count = 0;
        for (const auto& request : m_books->requests())
            count += request.c + "." + request.a == route;
        return count;
    }

    // The alert on top of the window, or nullptr.
    std::shared_ptr<ui::AlertController> shownAlert() const
    {
        std::shared_ptr<ui::ViewController> top = root;
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return std::dynamic_pointer_cast<ui::AlertController>(top);
    }

    // Chooses a button of the alert on top and lets it leave.
    void choose(const std::string& title)
    {
        auto alert = shownAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->chooseAction(title));
        advance(1);
        foundation::RunLoop::drain();
    }

    static std::vector<std::string> buttonTitles(const ui::AlertController& alert)
    {
        std::vector<std::string> titles;
        for (const auto& action : alert.actions())
            titles.push_back(action.title);
        return titles;
    }

    // Waits until every store write asked for so far has run.
    static void settleStore()
    {
        auto done = std::make_shared<bool>(false);
        records::read([done](store::Context&) { *done = true; });
        waitFor([done] { return *done; });
        foundation::RunLoop::drain();
    }

    static bool settleExchanges() { return testsupport::settleExchanges(); }

    // An account login holding the cookie "current" whose next renewal the
    // account service answers with `reply`; both services' request logs emptied.
    void renewalWillBeAnswered(const std::string& reply)
    {
        auto user = std::make_shared<User>();
        user->passid = 900001;
        user->cookie = "current";
        session().setUser(user);
        ASSERT_TRUE(session().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
        books().clearRequests();
        accountService().clearRequests();
        accountService().queueReply("/clientapi/authorize.php", { 200, reply });
    }

    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::Window> window;
    int quits = 0;
    std::vector<std::shared_ptr<ui::ViewController>> loginScreens;

private:
    static std::string bookServiceVariable()
    {
        return foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key);
    }
    std::unique_ptr<bookservice::BookService> m_books;
};
