// The app started against services that redirect every call to another host
// (the book, account and statistics stand-ins, and the update check): nothing
// reaches that host, whose answers would all say yes, and the app says the
// service failed.
#include "account/DUVOApplication.h"
#include "app/RCBookViewController.h"
#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/WebView.h"
#include "stats/RCSettings.h"
#include "tests/app/AppFixture.h"
#include "tests/support/Exchanges.h"
#include "tools/accountservice/AccountService.h"
#include "tools/standin/CountingServer.h"
#include "tools/statsservice/StatsService.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace testsupport;

namespace {

constexpr const char* kAccountBaseURL = "account_service_base_url";
constexpr const char* kUpdateBaseURL = "update_service_base_url";

class RedirectedServicesTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        net::Reachability::setOverride(true);
        ASSERT_NE(m_other.start(), 0);
        m_accountData = std::make_unique<TempDir>();
        m_account = std::make_unique<accountservice::AccountService>(m_accountData->path());
        ASSERT_NE(m_account->start(), 0);
        ASSERT_NE(m_stats.start(), 0);
        setSetting(kAccountBaseURL, m_account->baseUrl());
        setSetting(RCSettings::kServiceBaseURL, m_stats.baseUrl());
        setSetting(RCSettings::kPingBaseURL, m_stats.baseUrl());
        setSetting(kUpdateBaseURL, m_stats.baseUrl());
    }
    void TearDown() override
    {
        m_account->stop();
        m_stats.stop();
        foundation::RunLoop::drain();
        AppFixture::TearDown();
        for (const char* key :
            { kAccountBaseURL, RCSettings::kServiceBaseURL, RCSettings::kPingBaseURL, kUpdateBaseURL })
            unsetenv(foundation::Settings::environmentName(key).c_str());
        web::WebView::setEngineFactory(nullptr);
        net::Reachability::reset();
    }
    static void setSetting(const char* key, const std::string& value)
    {
        setenv(foundation::Settings::environmentName(key).c_str(), value.c_str(), 1);
    }
    void redirectEverything(int status)
    {
        service().redirectEveryRoute(m_other.origin(), status);
        m_account->redirectEveryRoute(m_other.origin(), status);
        m_stats.redirectEveryRoute(m_other.origin(), status);
    }
    std::size_t redirected()
    {
        return service().redirectedCount() + m_account->redirectedCount() + m_stats.redirectedCount();
    }
    // Moves the clock on a second at a time for `seconds`, letting every
    // exchange each step starts (and those their replies start) end.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            advance(1);
            for (int link = 0; link < 3; ++link)
                ASSERT_TRUE(settleExchanges());
        }
    }
    std::shared_ptr<ui::AlertController> alert() { return top<ui::AlertController>(); }

    // A first start (nothing stored): the anonymous registration's tries all
    // end in a failure, then the session asks.
    void startFresh(int status)
    {
        redirectEverything(status);
        AppDelegate::initialize();
        auto delegate = AppDelegate::shared();
        delegate->didFinishLaunchingWithOptions(foundation::Value());
        run(60);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->message().rfind("网络故障", 0), 0u) << alert()->message();
        EXPECT_EQ(DUVOApplication::sharedApplication().userLoginStyle(), DUVOApplication::LoginStyleNone);
        EXPECT_GT(redirected(), DUVOApplication::kMaxRetries);
        EXPECT_EQ(m_other.count(), 0u);
    }

    // A start with an account login stored: the cookie's renewal fails and
    // says so; the root's own start-up requests go out too.
    void startLoggedIn(int status)
    {
        auto user = std::make_shared<User>();
        user->passid = 900001;
        user->cookie = "account-cookie";
        DUVOApplication::sharedApplication().setUser(user);
        ASSERT_TRUE(
            DUVOApplication::sharedApplication().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        redirectEverything(status);
        launch();
        run(60);
        ASSERT_TRUE(alert());
        EXPECT_GT(m_account->redirectedCount(), 0u);
        EXPECT_GT(service().redirectedCount(), 0u);
        EXPECT_EQ(DUVOApplication::sharedApplication().user()->cookie, "account-cookie");
        EXPECT_EQ(m_other.count(), 0u);
    }

    standin::CountingServer m_other;

private:
    std::unique_ptr<TempDir> m_accountData;
    std::unique_ptr<accountservice::AccountService> m_account;
    statsservice::StatsService m_stats;
};

TEST_F(RedirectedServicesTest, firstStartAgainstFoundRedirectsSendsNothingElsewhere) { startFresh(302); }

TEST_F(RedirectedServicesTest, firstStartAgainstTemporaryRedirectsSendsNothingElsewhere) { startFresh(307); }

TEST_F(RedirectedServicesTest, loggedInStartAgainstFoundRedirectsSendsNothingElsewhere)
{
    startLoggedIn(302);
}

TEST_F(RedirectedServicesTest, loggedInStartAgainstTemporaryRedirectsSendsNothingElsewhere)
{
    startLoggedIn(307);
}

} // namespace
