#include "shelf/ShelfLinks.h"

#include "account/session/AccountSession.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/ReadingDownloadManager.h"
#include "readinghistory/RecentReadManager.h"

namespace {

// The reading history learns the open book from the reader's model, is
// recorded whenever the reading screen goes away, and is uploaded by the
// session's chores after a login.
void connectReadingHistory()
{
    RecentReadManager::setCurrentReadingProvider([] {
        auto& chapters = ChapterManager::shareChapterManager();
        CurrentReading reading;
        reading.bookType = static_cast<long>(chapters.bookType());
        reading.bookId = chapters.bookId();
        reading.chapterId = chapters.chapterId();
        reading.urlId = chapters.currentBookURLID();
        reading.bookName = chapters.currentBookName();
        return reading;
    });
    auto& hooks = AccountSession::hooks();
    hooks.uploadLastReadRecord = [] { RecentReadManager::uploadLastReadRecord(); };
    hooks.uploadAutoRegisterAccountReadRecord
        = [] { RecentReadManager::uploadAutoRegisterAccountReadRecord(); };
    static auto leaving
        = foundation::NotificationCenter::defaultCenter().addObserver(DUVOFolivo::kWillDisappearNotification,
            [](const foundation::Notification&) { RecentReadManager::syncRecentReadRecord(); });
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
