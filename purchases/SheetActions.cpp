/*
 * Carries notifications and download replies back to a purchase sheet, and closes the sheet before
 * its answer goes out. The callers pass in functions, so the sheet's lifetime is theirs to guard.
 */
#include "purchases/SheetActions.h"

#include "purchases/PurchaseLook.h"
#include "purchases/PurchaseVCtrl.h"

#include "bookdata/ChapterInfo.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/SheetPresenter.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"

namespace purchaselook {

using foundation::Value;

foundation::Observation observeOnMain(const char* name, std::function<void()> run)
{
    // The observer only queues `run`, so it starts after the post has returned, even for a post
    // made on the main thread.
    return foundation::NotificationCenter::defaultCenter().addObserver(name,
        [run = std::move(run)](const foundation::Notification&) { foundation::Queue::main().async(run); });
}

std::vector<foundation::Observation> observeRecharge(const std::function<void()>& run)
{
    std::vector<foundation::Observation> observations;
    for (const char* name :
        { PurchaseVCtrl::kRechargeFinishedNotification, PurchaseVCtrl::kLoginSuccessNotification })
        observations.push_back(observeOnMain(name, run));
    return observations;
}

void dismissSheet(ui::ViewController& sheet, std::function<void()> completion)
{
    // A false result means nothing was dismissed, so the completion must be run here. It is passed
    // without a move because this second use still needs it.
    if (!ui::SheetPresenter::dismiss(sheet, true, completion) && completion)
        completion();
}

void askForBatchOffer(long count, std::function<void(std::function<void()> answer)> close)
{
    auto& chapters = ChapterManager::shareChapterManager();
    auto start = chapters.currentChapterInfo();
    // If chapter 5 is stored, the offer starts at 6. A stored last chapter has no next one and
    // stays the start.
    if (start
        && RCBookManager::defaultManager().isExistBookTextWithBookID(
            start->bookID().value_or(""), start->chapterID().value_or(""))) {
        if (auto next = chapters.nextChapterInfo())
            start = next;
    }
    ReadingDownloadManager::shareReaderContentManager().batchChapterInfo(
        start, count,
        [close = std::move(close), count](const Value& reply) {
            // The reply is captured by value because the answer can run after this handler has
            // returned.
            close([count, reply] {
                postEvent(PurchaseSheets::kBatchDowloadEvent,
                    Value { { PurchaseSheets::kCountKey, count }, { PurchaseSheets::kDictKey, reply } });
            });
        },
        nullptr);
}

} // namespace purchaselook
