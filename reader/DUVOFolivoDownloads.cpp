// The reading screen's answers to downloads and purchases, and leaving it.
// These are the plain forms the reading screen needs by itself; the purchase
// sheets, the offline download and sharing come with the purchases area.
#include "reader/DUVOFolivo.h"

#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/PaginateManager.h"
#include "reader/ReaderStateManager.h"
#include "stats/VOZivEruva.h"

namespace {

ChapterManager& chapters() { return ChapterManager::shareChapterManager(); }
PaginateManager& paginator() { return PaginateManager::sharePaginateManager(); }

} // namespace

void DUVOFolivo::contentDownloadSuccess()
{
    if (ReaderStateManager::sharedReaderStateManager().isCurrentChapterDownloading())
        return;
    auto page = currentReaderPage();
    if (!page)
        return;
    // The page on screen is filled in place: no turn runs.
    auto& layout = paginator();
    layout.paginate();
    page->setTotalPage(static_cast<int>(layout.pageCount()));
    page->setCurrentPage(0);
    page->setTextContent(layout.stringOfPage(0));
    page->setCurrentChapterId(chapters().chapterId().value_or(""));
    page->hideLoading();
}

void DUVOFolivo::chaptersDownloadSuccess() { updateViewAfterTransitionFinished(); }

void DUVOFolivo::showPurchaseVCtrl(const foundation::Notification& notification)
{
    m_notiQueue.clear();
    m_notiQueue.push_back(notification);
}

void DUVOFolivo::readerPurchaseButtonDidClick(const foundation::Notification*) { }

void DUVOFolivo::downloadChapterNoti(const foundation::Notification& notification)
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
    const auto& info = notification.userInfo;
    if (!info.is_object() || !info.contains("Event") || !info["Event"].is_string())
        return;
    const auto event = info["Event"].get<std::string>();
    if (event == "Buy" || event == "BatchBuy") {
        paginator().paginate();
        setPageVCtrl(findOffsetInNewPage(
            static_cast<std::uint32_t>(std::max<std::int64_t>(0, chapters().readingOffset()))));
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
}

void DUVOFolivo::share()
{
    if (m_showMenuState)
        showMenuViewAnimatedDuration(0);
}

void DUVOFolivo::syncRecentReadFromServer() { }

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
    auto* navigation = navigationController();
    if (navigation && !navigation->viewControllers().empty())
        navigation->setDelegate(std::dynamic_pointer_cast<ui::NavigationControllerDelegate>(
            navigation->viewControllers().front()));
    auto& book = chapters();
    if (RCBookInfoManager::getBookInfoByBookID(book.bookId())) {
        if (navigation)
            navigation->popViewController(true);
    } else {
        showAddToShelfAlertView();
    }
    book.closeBook();
    if (auto& hook = sideMenuHook())
        hook(false);
    if (m_timer)
        m_timer->invalidate();
}

void DUVOFolivo::showAddToShelfAlertView()
{
    if (!chapters().bookId())
        return;
    auto alert = ui::AlertController::make("", "建议您添加到书架，方便下次阅读。");
    auto weak = weakSelf();
    auto leave = [weak] {
        ui::Application::shared().setStatusBarHidden(false);
        if (auto screen = weak.lock())
            if (auto* navigation = screen->navigationController())
                navigation->popViewController(true);
    };
    alert->addAction({ "不添加", ui::AlertActionStyle::Cancel, leave });
    alert->addAction({ "添加到书架", ui::AlertActionStyle::Default, leave });
    presentViewController(alert, true);
}
