#include "tests/support/AccountServiceFixture.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>

namespace testsupport {

namespace {

    // The client's setting; the fixture cannot include the app, so it names it here.
    constexpr const char* kBaseURLSetting = "account_service_base_url";

} // namespace

void AccountServiceFixture::SetUp()
{
    TestHome::SetUp();
    m_data = std::make_unique<TempDir>();
    startAccountService();
}

void AccountServiceFixture::startAccountService()
{
    m_service = std::make_unique<accountservice::AccountService>(m_data->path());
    ASSERT_NE(m_service->start(), 0);
    setenv(foundation::Settings::environmentName(kBaseURLSetting).c_str(), m_service->baseUrl().c_str(), 1);
}

void AccountServiceFixture::restartAccountService()
{
    m_service->stop();
    foundation::RunLoop::drain();
    m_service.reset();
    startAccountService();
}

void AccountServiceFixture::TearDown()
{
    // Requests still running end before the service goes away.
    m_service->stop();
    foundation::RunLoop::drain();
    unsetenv(foundation::Settings::environmentName(kBaseURLSetting).c_str());
    m_service.reset();
    m_data.reset();
    TestHome::TearDown();
}

} // namespace testsupport
