/*
 * Brings up a book service for each test and puts its address in the environment; on teardown it
 * stops the service and drains the run loop before freeing the object.
 */
#include "tests/support/BookServiceFixture.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>

namespace testsupport {

void BookServiceFixture::SetUp()
{
    TestHome::SetUp();
    m_stateFile = serviceStateFile();
    m_service = std::make_unique<bookservice::BookService>(sampleData(), m_stateFile);
    // start() gives the port it listens on, and zero means it failed.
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

void BookServiceFixture::restartService()
{
    // Read before the old service is replaced. Keeping the port keeps the address set in SetUp
    // valid, so the environment needs no change.
    const int port = m_service->port();
    m_service->stop();
    foundation::RunLoop::drain();
    m_service = std::make_unique<bookservice::BookService>(sampleData(), m_stateFile);
    ASSERT_EQ(m_service->start(port), port);
}

std::filesystem::path BookServiceFixture::sampleData()
{
    return sourceDir() / "tools" / "bookservice" / "data";
}

} // namespace testsupport
