// The reading screen's answers to downloads and purchases, and leaving it: a
// chapter text or catalogue arriving, the latest purchase offer and the buy
// button, the sheets' answers, the offline download, sharing, and the offer to
// put an unshelved book on the shelf. The sheets come from the purchases
// module through PurchaseSheets; without it registered no sheet is shown.
#include "reader/DUVOFolivo.h"

#include "account/DUVOApplication.h"
#include "bookdata/BookType.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SheetPresenter.h"
#include "platform/ui/Window.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/PaginateManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReaderShare.h"
#include "reader/ReaderStateManager.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/SharedManagers.h"
#include "readinghistory/RecentReadManager.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

#include <filesystem>

namespace {

constexpr double kSheetDuration = 0.25;
constexpr double kBookAlphaUnderSheet = 0.5;

ReadingDownloadManager& downloads() { return ReadingDownloadManager::shareReaderContentManager(); }

// How every purchase sheet slides over the book.
ui::SheetOptions sheetOptions(std::function<void()> onDismissedByTap = nullptr)
{
    ui::SheetOptions options;
    options.duration = kSheetDuration;
    options.dimAlpha = kBookAlphaUnderSheet;
    options.onDismissedByTap = std::move(onDismissedByTap);
    return options;
}

// Answers nullptr both when the info is not an object and when the key is absent, so callers test
// one pointer. The pointer reaches into info and is good only while that value lives.
const foundation::Value* member(const foundation::Value& info, const char* key)
{
    return info.is_object() && info.contains(key) ? &info[key] : nullptr;
}

} // namespace

void DUVOFolivo::contentDownloadSuccess(const foundation::Notification& notification)
{
    const auto* bookId = member(notification.userInfo, ChapterManager::kBookIdKey);
    const auto* chapterId = member(notification.userInfo, ChapterManager::kChapterIdKey);
    auto page = currentReaderPage();
    // A reply for another chapter (the user has moved on) leaves the page and
    // the stored position alone; only the page on screen, when it is the
    // first page of the chapter that arrived (the one that waited for its
    // text), is filled in place, so no turn runs.
    const bool shown = page && !isLocalText() && bookId && chapterId && bookId->is_string()
        && chapterId->is_string() && chapters().bookId() == bookId->get<std::string>()
        && page->currentChapterId() == chapterId->get<std::string>() && page->currentPage() == 0;
    // The type tests above come before each get, so a notification without string ids counts as
    // one for another chapter and fills nothing.
    if (shown)
        fillInPlace(*page);
    // Runs for each arrival, whether or not the page was filled. The chapter handed over is the
    // one ChapterManager stands at, which need not be the one the notification names.
    downloads().offLineDownloadNextFiveChapterWithChapterInfo(
        chapters().currentChapterInfo(), chapters().currentChapterIndex());
}

// Turns a waiting first page into a readable one without replacing its controller. Both
// contentDownloadSuccess and fillPageWhoseTextArrived end here, and both have checked that the
// page is page 0 of its chapter.
void DUVOFolivo::fillInPlace(DUVOReaderVCtrl& page)
{
    // The layout and the chapter id below come from shared managers, which may stand at a
    // neighbour's chapter after a page was built ahead. Without this step the page could be given
    // another chapter's text.
    returnToPage(page);
    // While the chapter is still on its way the page keeps its waiting look, and a later arrival
    // or turn can fill it.
    if (ReaderStateManager::sharedReaderStateManager().isCurrentChapterDownloading())
        return;
    auto& layout = paginator();
    // The new text has to be laid out first: the page count, the text and the frame below are all
    // read from this layout. The page number is then set before the text, because setCurrentPage
    // refreshes the counter and header, and setTextContent looks at the page number when it gets
    // no frame.
    layout.paginate();
    page.setTotalPage(static_cast<int>(layout.pageCount()));
    page.setCurrentPage(0);
    page.setTextContent(layout.stringOfPage(0), layout.frameOfPage(0));
    page.setCurrentChapterId(chapters().chapterId().value_or(""));
    // Hiding the button also marks the page as filled: fillPageWhoseTextArrived passes over a page
    // whose button is hidden.
    page.hideLoading();
}

// A text that arrives while an animated turn is still on its way finds the
// page before it on screen; the page turned to is filled when the turn ends.
void DUVOFolivo::fillPageWhoseTextArrived()
{
    // A page counts as waiting when it is a first page, was built with a purchase button and still
    // shows it. A page built with its body text has no button, so it is left alone here.
    auto page = currentReaderPage();
    if (!page || isLocalText() || page->currentPage() != 0 || !page->purchaseButton()
        || page->purchaseButton()->isHidden())
        return;
    const std::string bookId = chapters().bookId().value_or("");
    auto& books = RCBookManager::defaultManager();
    // An entry can exist and still hold no text, so both are asked; with an empty text the page
    // goes on waiting.
    if (!books.isExistBookTextWithBookID(bookId, page->currentChapterId())
        || books.getBookTextWithBookID(bookId, page->currentChapterId()).value_or("").empty())
        return;
    fillInPlace(*page);
}

// A new catalogue can change which chapter and page the saved position leads to, so the book is
// opened again through the usual path instead of patching the page on screen.
void DUVOFolivo::chaptersDownloadSuccess() { updateViewAfterTransitionFinished(); }

// Nothing is presented here. The offer is kept until readerPurchaseButtonDidClick builds a sheet
// from it, and clearing first means a newer offer replaces the older one.
void DUVOFolivo::showPurchaseVCtrl(const foundation::Notification& notification)
{
    m_notiQueue.clear();
    m_notiQueue.push_back(notification);
}

// The argument is not used, so offLineDownload can pass nullptr; what is shown depends on the
// offer stored by showPurchaseVCtrl. The options sheet has to be gone before another sheet goes
// up, hence the work sits in a closure that can run now or after that dismissal.
void DUVOFolivo::readerPurchaseButtonDidClick(const foundation::Notification*)
{
    auto weak = weakSelf();
    auto showOffer = [weak] {
        // The closure may run after an animation, when the screen may be gone or the book left, so
        // it holds the screen weakly and checks everything again.
        auto screen = weak.lock();
        auto* sheets = PurchaseSheets::shared();
        if (!screen || screen->m_left || screen->m_notiQueue.empty() || !sheets)
            return;
        if (screen->m_showMenuState)
            screen->showMenuViewAnimatedDuration(0);
        // A copy, so the pointers that member returns stay good even if a new notification
        // replaces the stored offer while the sheet goes up.
        const foundation::Value info = screen->m_notiQueue.back().userInfo;
        auto& presenter = screen->sheetPresenter();
        // A chapter offer wins when the info holds both kinds, and it ends here even if no sheet
        // could be made from it.
        if (const auto* chapterMsg = member(info, ReadingDownloadManager::kBookChapterMsgKey)) {
            if (auto sheet = sheets->makePurchaseSheet(*chapterMsg))
                ui::SheetPresenter::present(presenter, sheet, true, nullptr, sheetOptions());
            return;
        }
        const auto* tushuMsg = member(info, ReadingDownloadManager::kTuShuChapterMsgKey);
        // A printed-book sheet closed by its own buttons counts as gone.
        if (screen->m_tushuPurchaseVCtrl
            && !ui::SheetPresenter::isPresentedAsSheet(*screen->m_tushuPurchaseVCtrl))
            screen->m_tushuPurchaseVCtrl.reset();
        // One printed-book sheet at a time: a second tap while the first is up does nothing. The
        // member is emptied by the tap-outside callback below or by the check above.
        if (!tushuMsg || screen->m_tushuPurchaseVCtrl)
            return;
        auto sheet = sheets->makeTushuPurchaseSheet(*tushuMsg);
        if (!sheet)
            return;
        screen->m_tushuPurchaseVCtrl = sheet;
        ui::SheetPresenter::present(presenter, sheet, true, nullptr, sheetOptions([weak] {
            if (auto s = weak.lock())
                s->m_tushuPurchaseVCtrl.reset();
        }));
    };
    // False means no options sheet was open and the completion will not be called, so the offer
    // runs here instead. In either case it runs from one place, not two.
    if (!closeOptionSettingViewController(showOffer))
        showOffer();
}

// Acts on the event string a purchase sheet sends back: bought, needs a recharge, or wants the
// batch sheet. The menu closes even when the event is missing or not a string; after that such a
// notification does nothing.
void DUVOFolivo::downloadChapterNoti(const foundation::Notification& notification)
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
    const auto* eventValue = member(notification.userInfo, PurchaseSheets::kEventKey);
    if (!eventValue || !eventValue->is_string())
        return;
    const auto event = eventValue->get<std::string>();
    if (event == PurchaseSheets::kBuyEvent || event == PurchaseSheets::kBatchBuyEvent) {
        // The chapter's file changed, so its text is read afresh.
        paginator().paginate();
        // The new text is cut into different pages, so the old page number means nothing and the
        // page is found again by its offset. A negative offset is raised to 0 first, since -1 cast
        // to 32 unsigned bits would become 4294967295.
        setPageVCtrl(findOffsetInNewPage(
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, chapters().readingOffset()))));
    } else if (event == PurchaseSheets::kChargeEvent || event == PurchaseSheets::kBatchChargeEvent) {
        ui::Application::shared().setStatusBarHidden(false, true);
        DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromReader);
        // The recharge page goes up from the key window's root controller, not from this screen.
        // With no sheets registered or no window, nothing is presented, though the status bar and
        // the recharge style have already changed.
        auto* sheets = PurchaseSheets::shared();
        auto page = sheets ? sheets->makeRechargePage() : nullptr;
        auto window = ui::Application::shared().keyWindow();
        auto root = window ? window->rootViewController() : nullptr;
        if (page && root)
            root->presentViewController(page, true);
    } else if (event == PurchaseSheets::kBatchDowloadEvent) {
        // The batch offer travels inside the event under its own key and does not come from
        // m_notiQueue.
        auto* sheets = PurchaseSheets::shared();
        const auto* offer = member(notification.userInfo, PurchaseSheets::kDictKey);
        if (!sheets || !offer)
            return;
        if (auto sheet = sheets->makeBatchPurchaseSheet(*offer))
            ui::SheetPresenter::present(sheetPresenter(), sheet, true, nullptr, sheetOptions());
    }
}

bool DUVOFolivo::isDownLoadVIPChapter()
{
    const auto& bookId = chapters().bookId();
    return bookId && DUVOWorkingFolderManager::defaultManager().hasChapterAllWithBookID(*bookId);
}

void DUVOFolivo::offLineDownload()
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
    if (chapters().bookType() == BookType::PrintedBook) {
        const auto bookId = chapters().bookId();
        if (!bookId)
            return;
        // A printed book has no offline sheet; it takes the same path as the buy button once its
        // info has come. That path shows whatever offer m_notiQueue holds by then, and nothing if
        // it is empty.
        downloads().getBookInfo(*bookId,
            weakCall(weakSelf(), [](DUVOFolivo& screen) { screen.readerPurchaseButtonDidClick(nullptr); }),
            nullptr);
        return;
    }
    auto* sheets = PurchaseSheets::shared();
    if (auto sheet = sheets ? sheets->makeOffLinePurchaseSheet() : nullptr)
        ui::SheetPresenter::present(*this, sheet, true, nullptr, sheetOptions());
}

void DUVOFolivo::share()
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
    ReaderShare::share(*this);
}

// Gathers the book's fields by value, so goBack can hand the record over and then close the book.
CurrentReading DUVOFolivo::currentReading()
{
    auto& book = chapters();
    CurrentReading reading;
    reading.bookType = static_cast<long>(book.bookType());
    reading.bookId = book.bookId();
    reading.chapterId = book.chapterId();
    reading.urlId = book.currentBookURLID();
    reading.bookName = book.currentBookName();
    return reading;
}

// Any is_auto_register value but 1 passes. The check for a present, non-empty book id is also what
// lets syncRecentReadFromServer dereference it without asking again.
bool DUVOFolivo::checksCloudPosition()
{
    auto user = DUVOApplication::sharedApplication().user();
    auto& book = chapters();
    return user && user->is_auto_register != 1 && book.bookType() == BookType::OnlineNovel && book.bookId()
        && !book.bookId()->empty();
}

// With a local record at time 100 in chapter A, a server record at 200 in chapter B is offered,
// but one at 200 in chapter A or at 100 in chapter B is not. The open chapter matters only when
// there is no local record.
bool DUVOFolivo::cloudPositionIsNewer(const std::optional<RecentReadModel>& local,
    const RecentReadModel& server, const std::optional<std::string>& openChapter)
{
    if (!server.chapterID || server.chapterID->empty())
        return false;
    if (local)
        return local->timestamp < server.timestamp && local->chapterID != server.chapterID;
    return server.chapterID != openChapter;
}

void DUVOFolivo::syncRecentReadFromServer()
{
    if (!checksCloudPosition())
        return;
    const std::string bookId = *chapters().bookId();
    // Read before the request goes out, so reading done while the answer is on its way does not
    // change what the server's record is compared with.
    const auto local = RecentReadManager::getCurrentLocalReadLocationWithBookID(bookId);
    auto weak = weakSelf();
    RecentReadManager::getCurrentServeReadLocationWithBookID(
        bookId, [weak, bookId, local](bool success, std::optional<RecentReadModel> server) {
            if (!success || !server)
                return;
            // The answer ends in an alert, so it moves to the main queue whichever thread it came
            // on, and the state of the screen is checked there, right before use.
            foundation::Queue::main().async([weak, bookId, local, server] {
                auto screen = weak.lock();
                // Only while this book is still open on this screen.
                if (!screen || screen->m_left || chapters().bookId() != bookId)
                    return;
                if (cloudPositionIsNewer(local, *server, chapters().chapterId()))
                    screen->offerCloudPosition(*server->chapterID, server->bookID.value_or(bookId));
            });
        });
}

void DUVOFolivo::offerCloudPosition(const std::string& chapterId, const std::string& bookId)
{
    // The chapter must be in the catalogue here to be jumped to, and one
    // offer at a time is enough (the screen opens again on every appearance).
    auto chapter = RCChapterInfoManager::getChapterInfoByChapterID(chapterId, bookId);
    // A chapter without a title is dropped too, because the message is built from it.
    auto title = chapter ? chapter->stringValue("chapterTitle") : std::nullopt;
    if (!title || presentedViewController())
        return;
    auto alert = ui::AlertController::make("", kCloudPositionMessage + *title);
    alert->addAction({ "否", ui::AlertActionStyle::Cancel, [] { stats::countEvent(kCloudNoEvent); } });
    auto weak = weakSelf();
    alert->addAction({ "是", ui::AlertActionStyle::Default, [weak, chapterId] {
                          stats::countEvent(kCloudYesEvent);
                          // The alert can outlive the open book, so the jump checks once more that
                          // the reader has not been left.
                          if (auto screen = weak.lock(); screen && !screen->m_left)
                              screen->jumpToChapter(chapterId);
                      } });
    presentViewController(alert, true);
}

// Leaves the book in a fixed order: mark the screen as left, restore what the reader changed in
// the app, start the way out, write the reading record, then close the book. Setting m_left first
// makes late answers, such as a cloud position or a purchase offer, drop themselves.
void DUVOFolivo::goBack()
{
    sendEvent(kBackEvent);
    m_left = true;
    if (auto& hook = pushReadingHook())
        hook(false);
    auto& application = ui::Application::shared();
    application.setIdleTimerDisabled(false);
    application.setStatusBarHidden(false);
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
    // The stack's first controller becomes the navigation delegate again, before any pop, so the
    // pop already runs under it.
    auto* navigation = navigationController();
    if (navigation && !navigation->viewControllers().empty())
        navigation->setDelegate(std::dynamic_pointer_cast<ui::NavigationControllerDelegate>(
            navigation->viewControllers().front()));
    auto& book = chapters();
    // A book without an id (and no record) cannot be offered for the shelf:
    // it leaves at once rather than keep a closed reader open.
    if (RCBookInfoManager::getBookInfoByBookID(book.bookId()) || !book.bookId()) {
        if (navigation)
            navigation->popViewController(true);
    } else {
        showAddToShelfAlertView();
    }
    // Written while the book is still known, whichever way the screen goes.
    RecentReadManager::syncRecentReadRecord(currentReading());
    // From here ChapterManager no longer knows the book, while the shelf alert may still be on
    // screen. That is why its actions work on copies of the id and type.
    book.closeBook();
    if (auto& hook = sideMenuHook())
        hook(false);
    if (m_timer)
        m_timer->invalidate();
}

void DUVOFolivo::showAddToShelfAlertView()
{
    // Taken now: leaving forgets the open book right after.
    const auto bookId = chapters().bookId();
    if (!bookId)
        return;
    const auto bookType = static_cast<unsigned>(chapters().bookType());
    auto weak = weakSelf();
    // For an unshelved book the pop happens here, when an alert action has finished its work, and
    // not in goBack.
    auto leave = [weak] {
        ui::Application::shared().setStatusBarHidden(false);
        if (auto screen = weak.lock())
            if (auto* navigation = screen->navigationController())
                navigation->popViewController(true);
    };
    auto alert = ui::AlertController::make("", "建议您添加到书架，方便下次阅读。");
    alert->addAction({ "不添加", ui::AlertActionStyle::Cancel, [bookId, leave] {
                          stats::countEvent("read_dontaddtoshelf");
                          // Declining removes what the device holds of the book: its download
                          // state, its chapter records and its folder, and only then leaves.
                          downloads().forgetBook(*bookId);
                          RCChapterInfoManager::deleteChaptersWithBookIDs({ *bookId });
                          // Only the book's own folder, never Book/ itself or anything outside it.
                          auto& folders = DUVOWorkingFolderManager::defaultManager();
                          const auto folder = folders.bookPathWithBookID(*bookId);
                          if (!folder.empty() && folder.parent_path() == folders.bookFolderPath()) {
                              std::error_code ignored;
                              // The error code keeps a failed delete from throwing, so a folder
                              // that cannot be removed does not stop the reader from closing.
                              std::filesystem::remove_all(folder, ignored);
                          }
                          leave();
                      } });
    alert->addAction({ "添加到书架", ui::AlertActionStyle::Default, [bookId, bookType, leave] {
                          stats::countEvent("read_addtoshelf");
                          // Success and failure both leave, so a failed request does not hold the
                          // user in a closed book. The screen stays up until one of the two
                          // answers comes.
                          downloads().getBookInfo(
                              *bookId, true, bookType, [leave](const foundation::Value&) { leave(); },
                              [leave](const std::string&, const foundation::Value&) { leave(); });
                          auto user = DUVOApplication::sharedApplication().user();
                          // Stricter than checksCloudPosition: here the flag must be exactly 0.
                          // The upload is started without waiting for the book info above.
                          if (user && user->is_auto_register == 0)
                              downloads().uploadToCloudShelfWithBookID(*bookId);
                      } });
    presentViewController(alert, true);
}
