// A fresh home (and so a fresh object store) per test, and a way to wait for
// the writers the managers started on their private queues.
#pragma once

#include "bookdata/RCCoreDataManager.h"
#include "tests/support/TestHome.h"

#include "platform/foundation/RunLoop.h"

class BookStoreTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        RCCoreDataManager::defaultManager();
        m_contexts = store::Context::instanceCount();
    }
    void TearDown() override
    {
        waitForWriters();
        TestHome::TearDown();
    }

    // Runs the main queue until every temporary context has finished its work
    // (and so every completion it dispatched has been queued).
    void waitForWriters()
    {
        ASSERT_TRUE(
            foundation::RunLoop::runUntil([&] { return store::Context::instanceCount() <= m_contexts; }, 10));
        foundation::RunLoop::drain();
    }

private:
    std::size_t m_contexts = 0;
};
