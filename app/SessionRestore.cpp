#include "app/SessionRestore.h"

#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "account/session/AppUserDataManager.h"
#include "platform/foundation/RunLoop.h"
#include "reader/controls/ReaderSettingManager.h"

void SessionRestore::install()
{
    SessionHooks hooks;
    // Quitting ends the run loop; the program then closes its window.
    hooks.quitApplication = [] { foundation::RunLoop::quit(); };
    hooks.refreshReadingTheme = [] { ReaderSettingManager::shareUserDataManager().refreshReadingTheme(); };
    AccountSession::install(std::move(hooks));
}

void SessionRestore::loginWithBlock(std::function<void()> block)
{
    DUVOApplication::sharedApplication().loginWithBlock([block = std::move(block)](bool) {
        if (block)
            block();
    });
}

void SessionRestore::initializationAppData() { AppUserDataManager::sharedManager().initializationAppData(); }
