// BookServiceFixture runs the stand-in book service in-process on a free port
// for each test, with the sample data folder, and points the book-service base
// address setting at it (through the environment, which wins over the file).
// Programs using it link bookservice_lib; tests/tools arranges that.
#pragma once

#include "tests/support/TestHome.h"
#include "tools/bookservice/BookService.h"

#include <memory>

namespace testsupport {

class BookServiceFixture : public TestHome {
protected:
    void SetUp() override;
    void TearDown() override;

    bookservice::BookService& service() { return *m_service; }
    // Stops the service and starts it again on the same port and state file,
    // as a restart of the run command does.
    void restartService();
    // The state file the service starts from (none: it keeps its state in
    // memory); called in SetUp with the home ready, so a test can write one there.
    virtual std::filesystem::path serviceStateFile() { return {}; }
    // The stand-in's sample books.
    static std::filesystem::path sampleData();

private:
    std::unique_ptr<bookservice::BookService> m_service;
    std::filesystem::path m_stateFile;
};

} // namespace testsupport
