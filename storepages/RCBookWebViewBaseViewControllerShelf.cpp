// Adding a page's book to the shelf and opening the reader from a page.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "bookdata/DUVODownloadRequest.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/ReadingDownloadManager.h"
#include "shell/Commons.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "storepages/StoreNavigation.h"

using foundation::Value;
namespace support = StorePageSupport;

namespace {

// Turns the busy indicator into a short message that hides after 1.5 seconds. The indicator is
// null when there was no key window to show it in, and then the outcome goes unreported.
void showOutcome(const std::shared_ptr<ui::ProgressHUD>& hud, const std::string& text)
{
    if (!hud)
        return;
    hud->setMode(ui::ProgressHUD::Mode::Text);
    hud->setLabelText(text);
    hud->hide(true, 1.5);
}

} // namespace

void RCBookWebViewBaseViewController::markIfOnShelf(const std::string& id)
{
    // A book that is not on the shelf leaves the page untouched; otherwise the script tells the
    // page that it is there.
    if (RCBookInfoManager::isExistBookInfoByBookID(id) && bookWebView())
        bookWebView()->evaluateJavaScript(kHasFavoriteScript);
}

void RCBookWebViewBaseViewController::downloadBookToShelf()
{
    if (!Commons::isNetworkReachability())
        return;
    std::shared_ptr<ui::ProgressHUD> hud;
    // Without a key window the download still runs, just with no indicator.
    if (auto window = ui::Application::shared().keyWindow()) {
        hud = ui::ProgressHUD::addTo(*window);
        hud->setMode(ui::ProgressHUD::Mode::Indeterminate);
        hud->setLabelText("下载到书架中");
        hud->show(true);
    }
    // The member follows the latest indicator, for hudWasHidden(). The callbacks below carry their
    // own copy, so a second addition does not redirect the first one's message.
    m_HUD = hud;
    // Copied because another page message can change m_bookId while the download is running.
    std::string bookId = m_bookId;
    long type = static_cast<long>(ChapterManager::shareChapterManager().bookType());
    auto request = DUVODownloadRequest::getChapterPackageWithBookID(bookId, type);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Each addition reports on the indicator it showed.
    DUVONetworkAPIClient::startDownloadRequest(request, [weak, hud, bookId](auto response, auto) {
        if (!response || response->error()) {
            showOutcome(hud, "添加失败");
            return;
        }
        // Unpacking starts after a good download and reports separately, so either step can end in
        // the failure text.
        RCBookManager::upzipFileAsyncWithBookID(bookId, [weak, hud, bookId](bool unpacked) {
            if (!unpacked) {
                showOutcome(hud, "添加失败");
                return;
            }
            // The page is needed for the script alone. If it has closed meanwhile, the book and
            // its chapters are still recorded below.
            auto self = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(weak.lock());
            if (self && self->bookWebView())
                self->bookWebView()->evaluateJavaScript(kHasFavoriteScript);
            showOutcome(hud, "添加成功");
            auto& manager = RCBookManager::defaultManager();
            // Both are read from the unpacked package, so they have to wait until unpacking has
            // succeeded.
            auto info = manager.zipFileBookMessageWithBookID(bookId);
            auto catalogue = manager.zipFileBookChapterMessageWithBookID(bookId);
            auto type = ChapterManager::shareChapterManager().bookType();
            if (info && type == BookType::PrintedBook)
                RCBookInfoManager::createTushuInfoWithParams(*info);
            else if (info && type == BookType::OnlineNovel)
                RCBookInfoManager::createBookInfoWithParams(*info);
            // The catalogue is stored even when the book's own details were missing.
            if (catalogue)
                RCChapterInfoManager::createChapterInfoWithCatalogs(*catalogue, 0, bookId);
        });
    });
}

void RCBookWebViewBaseViewController::updateDownloadToShelfRecordToserverWithBookID(const std::string& bookId)
{
    auto user = DUVOApplication::sharedApplication().user();
    // Automatically registered accounts send no record to the cloud shelf.
    if (!user || user->is_auto_register != 0)
        return;
    if (!Commons::isNetworkReachability())
        return;
    // The reply is ignored: a failure here neither undoes the download nor tells the user.
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::updateDownloadToCloudShelf(bookId), [](std::shared_ptr<DUVOResponse>) {});
}

void RCBookWebViewBaseViewController::offLineDownLoadSuccessWhenPreReader()
{
    if (auto webView = bookWebView())
        webView->evaluateJavaScript(kHasFavoriteScript);
}

void RCBookWebViewBaseViewController::hudWasHidden()
{
    if (m_HUD)
        m_HUD->removeFromSuperview();
    // Dropping the reference makes a repeated call harmless.
    m_HUD.reset();
}

void RCBookWebViewBaseViewController::showFolivoForWebChapter(const Value& data)
{
    if (!data.is_object())
        return;
    // A reader message names its book and chapter by id; anything else is refused.
    auto bookId = support::pageId(data.contains("bookId") ? data["bookId"] : Value());
    auto chapterId = support::pageId(data.contains("chapterId") ? data["chapterId"] : Value());
    if (!bookId || !chapterId)
        return;
    if (!Commons::isNetworkReachability())
        return;
    // An absent or null member gives no value, which keeps it apart from a member holding text.
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!data.contains(key) || data[key].is_null())
            return std::nullopt;
        return support::textOf(data[key]);
    };
    auto author = text("bookAuthor");
    auto image = text("bookImage");
    auto urlId = text("bookUrlId");
    auto chapterName = text("chapterName");
    auto bookName = text("bookName");
    bool onShelf = RCBookInfoManager::isExistBookInfoByBookID(*bookId);
    auto& manager = ChapterManager::shareChapterManager();
    // A book that is not on the shelf is taken to have chapters; for one that is, the stored
    // record decides.
    manager.setHasChapters(onShelf ? RCBookInfoManager::hasChaptersWithBookID(*bookId) : true);
    manager.setBookId(*bookId);
    // The texts are captured by value because this may run after the message has gone. The page
    // comes in as an argument, so the closure does not keep it alive.
    auto enter = [author, image, urlId, chapterName, bookName](RCBookWebViewBaseViewController& page) {
        auto& manager = ChapterManager::shareChapterManager();
        manager.bookStoreBookAuthor = author;
        manager.bookStoreBookImageUrl = image;
        manager.bookStoreBookURlID = urlId;
        manager.bookStoreChapterName = chapterName;
        manager.setBookEnterType(ChapterManager::BookStore);
        manager.bookStoreBookName = bookName;
        if (auto* navigation = page.navigationController())
            navigation->pushViewController(DUVOFolivo::initWithHideTabbar(), true);
    };
    std::optional<std::int64_t> cover;
    if (data.contains("bookIsCover")) {
        // Accepts 1 as well as "1"; other text, such as "yes", reads as 0 and takes the longer way
        // below.
        cover = foundation::checkedInteger<std::int64_t>(data["bookIsCover"]);
        if (!cover && data["bookIsCover"].is_string())
            cover = std::atoll(data["bookIsCover"].get<std::string>().c_str());
    }
    // A shelved book opened from its cover goes straight to the reader, without setting the
    // message's chapter. With a cover of 1 but no shelf entry, the chapter is still used.
    if (cover == 1 && onShelf) {
        enter(*this);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    std::string chapter = *chapterId;
    // The reader opens from the callback, after the reading time has been updated. If the page has
    // gone by then, neither the chapter nor the reader is touched.
    RCChapterInfoManager::updateReadingTimeByBookId(*bookId, chapter, 0, [weak, chapter, enter] {
        auto self = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(weak.lock());
        if (!self)
            return;
        // The chapter is set before entering, so the reader finds it when it is pushed.
        ChapterManager::shareChapterManager().setChapterId(chapter);
        enter(*self);
    });
}
