#include "tests/support/AccountServiceFixture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>

namespace testsupport {

namespace {

    // The client's setting; the fixture cannot include the app, so it names it here.
    constexpr const char* kBaseURLSetting = "account_service_base_url";

} // namespace

bool AccountStandIn::start()
{
    m_service = std::make_unique<accountservice::AccountService>(m_data.path());
    if (m_service->start() == 0)
        return false;
    setenv(foundation::Settings::environmentName(kBaseURLSetting).c_str(), m_service->baseUrl().c_str(), 1);
    return true;
}

void AccountStandIn::stop()
{
    if (!m_service)
        return;
    m_service->stop();
    unsetenv(foundation::Settings::environmentName(kBaseURLSetting).c_str());
}

void AccountServiceFixture::SetUp()
{
    TestHome::SetUp();
    m_standIn = std::make_unique<AccountStandIn>();
    ASSERT_TRUE(m_standIn->start());
}

void AccountServiceFixture::restartAccountService()
{
    m_standIn->stop();
    foundation::RunLoop::drain();
    ASSERT_TRUE(m_standIn->start());
}

void AccountServiceFixture::TearDown()
{
    // Requests still running end before the service goes away.
    m_standIn->stop();
    foundation::RunLoop::drain();
    m_standIn.reset();
    TestHome::TearDown();
}

} // namespace testsupport
