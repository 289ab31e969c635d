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

class AccountServiceFixture : public TestHome {
protected:
    void SetUp() override;
    void TearDown() override;

    accountservice::AccountService& accountService() { return *m_service; }
    const std::filesystem::path& accountServiceData() const { return m_data->path(); }
    // Stops the service and starts a new one on the same data folder.
    void restartAccountService();

private:
    void startAccountService();

    std::unique_ptr<TempDir> m_data;
    std::unique_ptr<accountservice::AccountService> m_service;
};

} // namespace testsupport
