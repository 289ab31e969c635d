// AccountServiceFixture runs the stand-in account service in-process on a free
// port for each test, with a data folder of its own outside the app's home,
// and points the account-service address setting at it (through the
// environment, which wins over the file). Programs using it link
// accountservice_lib.
#pragma once

#include "tests/support/TestHome.h"
#include "tools/accountservice/AccountService.h"

#include <memory>

namespace testsupport {

// The stand-in account service with a data folder of its own, and the
// client's address setting pointing at it while it runs. For fixtures that
// cannot derive from AccountServiceFixture (the window tests).
class AccountStandIn {
public:
    // Starts a service on the data folder; false when it could not.
    bool start();
    // Requests still running end first; the caller drains the run loop
    // after, and the service stays until start() or the end.
    void stop();
    accountservice::AccountService& service() { return *m_service; }
    const std::filesystem::path& data() const { return m_data.path(); }

private:
    TempDir m_data;
    std::unique_ptr<accountservice::AccountService> m_service;
};

class AccountServiceFixture : public TestHome {
protected:
    void SetUp() override;
    void TearDown() override;

    accountservice::AccountService& accountService() { return m_standIn->service(); }
    const std::filesystem::path& accountServiceData() const { return m_standIn->data(); }
    // Stops the service and starts a new one on the same data folder.
    void restartAccountService();

private:
    std::unique_ptr<AccountStandIn> m_standIn;
};

} // namespace testsupport
