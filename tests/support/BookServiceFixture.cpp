#include "tests/support/BookServiceFixture.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>

namespace testsupport {

void BookServiceFixture::SetUp()
{
    TestHome::SetUp();
    m_service = std::make_unique<bookservice::BookService>(sampleData(), serviceStateFile());
    ASSERT_NE(m_service->start(), 0);
    const std::string name = foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key);
    setenv(name.c_str(), m_service->baseUrl().c_str(), 1);
}

void BookServiceFixture::TearDown()
{
    // Requests still running end before the service goes away.
    m_service->stop();
    foundation::RunLoop::drain();
    unsetenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str());
    m_service.reset();
    TestHome::TearDown();
}

std::filesystem::path BookServiceFixture::sampleData()
{
    return sourceDir() / "tools" / "bookservice" / "data";
}

} // namespace testsupport
