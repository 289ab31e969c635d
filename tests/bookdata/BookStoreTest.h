// A fresh home (and so a fresh object store) per test, and a way to wait for
// the writes the managers queued on the store's writer queue.
#pragma once

#include "bookdata/RCCoreDataManager.h"
#include "tests/support/TestHome.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>

// Runs the main queue until every write queued so far has run (and so every
// completion it dispatched to the main queue has been queued), then that work.
inline void waitForStoreWriters()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    RCCoreDataManager::defaultManager().writerQueue().async([done] { done->store(true); });
    ASSERT_TRUE(testsupport::waitFor([&] { return done->load(); }));
    foundation::RunLoop::drain();
}

class BookStoreTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        RCCoreDataManager::defaultManager();
    }
    void TearDown() override
    {
        waitForWriters();
        TestHome::TearDown();
    }

    void waitForWriters() { waitForStoreWriters(); }
};
