#include "shelf/ShelfLinks.h"

#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "reader/DUVOFolivo.h"
#include "reader/ReadingDownloadManager.h"
#include "readinghistory/RecentReadManager.h"

namespace {

// The reading history learns the open book from the reader (the app records
// it when it resigns active; the reader records the book it leaves itself),
// and is uploaded by the session's chores after a login.
void connectReadingHistory()
{
    RecentReadManager::setCurrentReadingProvider(&DUVOFolivo::currentReading);
    auto& hooks = AccountSession::hooks();
    hooks.uploadLastReadRecord = [] { RecentReadManager::uploadLastReadRecord(); };
    hooks.uploadAutoRegisterAccountReadRecord
        = [] { RecentReadManager::uploadAutoRegisterAccountReadRecord(); };
}

} // namespace

ShelfLinks& ShelfLinks::shared()
{
    static ShelfLinks links = defaults();
    return links;
}

ShelfLinks ShelfLinks::defaults()
{
    static bool connected = (connectReadingHistory(), true);
    (void)connected;
    ShelfLinks links;
    links.makeReader = [] { return std::static_pointer_cast<ui::ViewController>(DUVOFolivo::init()); };
    links.isReader
        = [](const ui::ViewController& page) { return dynamic_cast<const DUVOFolivo*>(&page) != nullptr; };
    links.readerTransitionFinished = [](ui::ViewController& page) {
        if (auto* reader = dynamic_cast<DUVOFolivo*>(&page))
            reader->updateViewAfterTransitionFinished();
    };
    links.loginOrRegister = [](std::function<void(bool)> completion) {
        LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
            std::move(completion));
    };
    links.importCloudBook = [](const std::string& bookId, long bookType) {
        ReadingDownloadManager::shareReaderContentManager().getBookInfo(
            bookId, true, static_cast<unsigned>(bookType), [](const foundation::Value&) {},
            [](const std::string&, const foundation::Value&) {});
    };
    return links;
}
