#include "app/main/SessionRestore.h"

#include "platform/foundation/Queue.h"

// Until the session's restore is part of the app, the root is shown at once,
// on the main queue after the start-up call returns, as a stored login does.
void SessionRestore::loginWithBlock(std::function<void()> block)
{
    if (!block)
        return;
    foundation::Queue::main().async(std::move(block));
}

void SessionRestore::initializationAppData() { }
