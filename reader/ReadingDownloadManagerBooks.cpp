// The download manager's operations for whole books and groups of chapters:
// shelf records, printed-book information and purchase, batch offers and
// packages, and the single chapters fetched in the background.
#include "reader/ReadingDownloadManager.h"

#include "reader/DownloadIndicator.h"
#include "reader/ReadingDownloadSupport.h"

#include "bookdata/ChapterInfo.h"
#include "bookdata/DUVODownloadRequest.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueReading.h"
#include "shell/Commons.h"

using foundation::Value;
using namespace readingdownloads;

namespace {

// How long a closing text stays up, in seconds. The batch value also serves the printed-book
// information request.
constexpr double kShelfTextSeconds = 0.5;
constexpr double kPurchaseTextSeconds = 1;
constexpr double kBatchTextSeconds = 1.5;

// Callers may pass no fail block, so failures go through here instead of calling it directly. The
// reply stays null unless given; only a refused batch offer gives one.
void callFail(const ChapterDownloading::Fail& fail, const std::string& message, const Value& reply = Value())
{
    if (fail)
        fail(message, reply);
}

// What the indicator says when a package is unpacked or not, and for how long.
struct UnpackTexts {
    // Bare pointers, read only when the package has ended, long after the call that set them. They
    // must therefore point to string constants, never to a local string's text.
    const char* done;
    const char* failed;
    double seconds;
};

// Ends a package download: the indicator's text, then the handler with a null
// reply or the failure with no message.
std::function<void(bool unpacked, bool transportError)> reportUnpacking(
    std::shared_ptr<DownloadIndicator> indicator, UnpackTexts texts, ChapterDownloading::Handler handler,
    ChapterDownloading::Fail fail)
{
    // The closure holds the indicator and both blocks until the package ends. It looks at
    // `unpacked` alone, so a broken transfer and a package that would not unpack end the same way
    // for the user and the caller.
    return [indicator = std::move(indicator), texts, handler = std::move(handler), fail = std::move(fail)](
               bool unpacked, bool) {
        if (!unpacked) {
            indicator->finishWithText(texts.failed, texts.seconds);
            callFail(fail, "");
            return;
        }
        indicator->finishWithText(texts.done, texts.seconds);
        if (handler)
            handler(Value());
    };
}

// Asks for a chapter's text without a word to the user; `keep` gets the reply
// when the service gives the text.
void requestChapterText(const ReadingDownloadManager::Chapter& chapter,
    std::function<void(const Value& reply, const UserBalance::Asked& asked)> keep)
{
    // The chapter is used without a null check, so callers check it first. Its two IDs are read
    // now, while `keep` waits for the reply.
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getChapterContentWithBookID(chapter->bookID(), chapter->chapterID()),
        [keep = std::move(keep)](std::shared_ptr<DUVOResponse> response) {
            // Any other code, a refusal or a failed request alike, ends here silently: `keep` is
            // not called and nothing is stored or shown.
            if (response->retCode() == 1)
                keep(replyOf(*response), response->balanceAsked());
        });
}

} // namespace

// Runs two steps in turn, download and then unpacking, and calls `done` from whichever step ends
// the work. A failed transfer gives (false, true), a package that does not unpack (false, false),
// and success (true, false).
void ReadingDownloadManager::downloadAndUnpack(const std::string& bookId,
    std::shared_ptr<DUVODownloadRequest> request,
    std::function<void(bool unpacked, bool transportError)> done)
{
    // `bookId` is copied into the callback because the caller's string may be gone by the time the
    // package arrives.
    DUVONetworkAPIClient::startDownloadRequest(
        request, [bookId, done](std::shared_ptr<DUVOResponse> response, std::filesystem::path) {
            if (response->error()) {
                done(false, true);
                return;
            }
            // Unpacking is told only the book, not the path the download reports, so the request
            // must have been made for the same book ID.
            RCBookManager::upzipFileAsyncWithBookID(bookId, [done](bool unpacked) { done(unpacked, false); });
        });
}

// ---- Shelf ----

void ReadingDownloadManager::getBookInfo(
    const std::string& bookId, bool showToView, unsigned bookType, Handler handler, Fail fail)
{
    // Without a network the fail block runs before this call returns, so the caller must have its
    // own state ready beforehand. The printed-book overload fails later instead.
    if (!Commons::isNetworkReachability()) {
        callFail(fail, "");
        return;
    }
    // Stays null when the caller wants nothing shown, hence the check before each use below.
    std::shared_ptr<DownloadIndicator> indicator
        = showToView ? DownloadIndicator::show(kAddingText) : nullptr;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getBookInfoWithBookID(bookId, static_cast<long>(bookType)),
        [bookId, bookType, indicator, handler = std::move(handler), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            if (response->retCode() != 1) {
                // Any refusal is a failure: the caller must be able to move on.
                if (indicator)
                    indicator->finishWithText(kAddFailedText, kShelfTextSeconds);
                // The caller gets the service's own words, or an empty message when there are
                // none, while the indicator shows the fixed text.
                callFail(fail, response->descText().value_or(""));
                return;
            }
            if (indicator)
                indicator->finishWithText(kAddedText, kShelfTextSeconds);
            // Points into the reply the response holds rather than into a copy, so it is for use
            // within this callback only.
            const Value* data = foundation::ValueReading::member(replyOf(*response), "data");
            if (data) {
                // Type 1 is recorded as a printed book and every other type through the general
                // record. This is the same `bookType` the request was sent with.
                if (bookType == 1)
                    RCBookInfoManager::createTushuInfoWithParams(*data);
                else
                    RCBookInfoManager::createBookInfoWithParams(*data);
            }
            // Posted after the record is made and before the handler runs, so observers can
            // already look the book up. The key is spelt "bookId" here, unlike kBookIdKey
            // ("bookID") in the purchase request, and observers must read it in that spelling.
            foundation::Notification added;
            added.name = kAddedToShelfNotification;
            added.object = Value { { "bookId", bookId } };
            foundation::NotificationCenter::defaultCenter().post(added);
            if (handler)
                handler(Value());
        });
}

// Sends the request and ignores the answer: the caller learns neither success nor failure.
void ReadingDownloadManager::uploadToCloudShelfWithBookID(const std::string& bookId)
{
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::updateDownloadToCloudShelf(bookId), [](std::shared_ptr<DUVOResponse>) {});
}

// ---- Printed books ----

void ReadingDownloadManager::getBookInfo(const std::string& bookId, Handler handler, Fail fail)
{
    if (!Commons::isNetworkReachability()) {
        failLater(std::move(fail));
        return;
    }
    auto indicator = DownloadIndicator::show("");
    // The callback holds a bare `this`, so the manager has to outlive the request.
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::getTushuInfoWithBookID(bookId),
        [this, bookId, indicator, handler = std::move(handler), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            if (response->error()) {
                indicator->finishWithText(kDownloadFailedText, kBatchTextSeconds);
                callFail(fail, "");
                return;
            }
            // A reply with code 1 but no body is treated as a refusal too, because the success
            // path below dereferences the body without another check.
            if (response->retCode() != 1 || !response->objectData()) {
                const std::string message = response->descText().value_or("");
                // A refusal that gives a reason shows it for 1.5 seconds; one without a reason
                // just takes the indicator away instead of showing a blank text.
                if (message.empty())
                    indicator->hide();
                else
                    indicator->finishWithText(message, kBatchTextSeconds);
                callFail(fail, message);
                return;
            }
            indicator->hide();
            const Value& reply = *response->objectData();
            // The purchase request goes out before the handler is called, and both carry the whole
            // reply, not only its "data" part.
            postShowPurchase(Value { { kBookIdKey, bookId }, { kTuShuChapterMsgKey, reply } });
            if (handler)
                handler(reply);
        });
}

void ReadingDownloadManager::purchaseTushuWithBookID(const std::string& bookId, Handler dictHander, Fail fail)
{
    if (!Commons::isNetworkReachability())
        return;
    auto indicator = DownloadIndicator::show(kLoadingText);
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::purchaseTushuWithBookID(bookId),
        [this, bookId, indicator, dictHander = std::move(dictHander), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            if (response->retCode() != 1) {
                // A refusal says why (too few coins); a failed request says it failed.
                const std::string message = response->error()
                    ? kPurchaseFailedText
                    : response->descText().value_or(kPurchaseFailedText);
                // The user and the caller get the same text, so the caller need not show it again.
                indicator->finishWithText(message, kPurchaseTextSeconds);
                callFail(fail, message);
                return;
            }
            const Value* data = foundation::ValueReading::member(replyOf(*response), "data");
            // The purchase has gone through by now, so the balance is taken before the package is
            // fetched. If the download or the unpacking then fails, the new balance still stands.
            if (const Value* currency = data ? foundation::ValueReading::member(*data, "currency") : nullptr)
                updateLocalMoney(*currency, response->balanceAsked());
            auto link = data ? foundation::ValueReading::textForKey(*data, "download") : std::nullopt;
            auto request = DUVODownloadRequest::downloadTushuWithBookID(bookId, link);
            // The indicator shown for the purchase stays up through download and unpacking, and
            // reportUnpacking ends it. The blocks are copied because the captures of this lambda
            // are const.
            downloadAndUnpack(bookId, request,
                reportUnpacking(indicator,
                    { kWholeBookDownloadedText, kPurchaseFailedText, kPurchaseTextSeconds }, dictHander,
                    fail));
        });
}

// ---- Batches ----

void ReadingDownloadManager::batchChapterInfo(
    const Chapter& chapter, long selectedChapterCount, Handler hander, Fail fail)
{
    if (!chapter || !Commons::isNetworkReachability())
        return;
    auto indicator = DownloadIndicator::show(kLoadingText);
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getBatchChapterDownloadInfoWithBookId(
            chapter->bookID(), chapter->chapterID(), selectedChapterCount),
        [indicator, hander = std::move(hander), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            // Success is tested first and hides the indicator without a closing text, leaving the
            // caller to present the offer from the whole reply.
            if (response->retCode() == 1) {
                indicator->hide();
                if (hander)
                    hander(replyOf(*response));
                return;
            }
            if (response->error()) {
                indicator->finishWithText(kDownloadFailedText, kBatchTextSeconds);
                callFail(fail, kDownloadFailedText);
                return;
            }
            const std::string message = response->descText().value_or("");
            indicator->finishWithText(message, kBatchTextSeconds);
            // A refusal passes the reply along with its message, so the caller can read further
            // fields from it. The transport failure above has only its text to give.
            callFail(fail, message, replyOf(*response));
        });
}

void ReadingDownloadManager::downloadBatchChapter(const Chapter& chapter, long downloadChapterCount,
    const std::optional<std::string>& url, Handler hander, Fail fail)
{
    if (!chapter || !Commons::isNetworkReachability())
        return;
    // One value serves both the request and the unpacking, which keeps the two on the same book.
    const std::string bookId = chapter->bookID().value_or("");
    auto indicator = DownloadIndicator::show(kBatchDownloadingText);
    auto request = DUVODownloadRequest::getBatchChapterDownloadWithBookId(
        bookId, url, chapter->chapterID(), downloadChapterCount);
    downloadAndUnpack(bookId, request,
        reportUnpacking(indicator, { kBatchDownloadedText, kBatchDownloadFailedText, kBatchTextSeconds },
            std::move(hander), std::move(fail)));
}

// ---- Background chapters ----

void ReadingDownloadManager::offLineDownloadWithBookInfo(const Chapter& chapter, bool isVIP)
{
    if (!chapter)
        return;
    // A chapter whose text is already stored is not asked for again, which for a VIP chapter also
    // avoids a needless purchase.
    if (RCBookManager::defaultManager().isExistBookTextWithBookID(
            chapter->bookID().value_or(""), chapter->chapterID().value_or("")))
        return;
    // A missing flag counts as not VIP; any value other than 0 counts as VIP.
    const bool vip = chapter->is_vip().value_or(0) != 0;
    // The chapter is fetched only when its own flag matches what the caller asked for. With is_vip
    // 1 and `isVIP` false neither branch runs, so a pass over free chapters never reaches the
    // buying path.
    if (!vip && !isVIP)
        offLineDownloadFromNetworkWithChapterInfo(chapter);
    else if (vip && isVIP)
        offLineDownloadOneVipChapterWithChapterInfo(chapter);
}

// Does not look for a stored text itself; that check is in offLineDownloadWithBookInfo, so a
// direct call fetches the chapter again. No balance is taken from the reply.
void ReadingDownloadManager::offLineDownloadFromNetworkWithChapterInfo(const Chapter& chapter)
{
    if (!chapter)
        return;
    // A prefetched chapter that was not kept (logged) is fetched when it is opened.
    requestChapterText(chapter, [this, chapter](const Value& reply, const UserBalance::Asked&) {
        (void)saveContent(contentOf(reply), chapter);
    });
}

void ReadingDownloadManager::offLineDownloadOneVipChapterWithChapterInfo(const Chapter& chapter)
{
    // Fetching a VIP chapter can spend the user's coins, so it needs the book's automatic-purchase
    // status to be exactly 1. Any other status sends nothing.
    if (!chapter || RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(chapter->bookID()) != 1)
        return;
    // The balance is updated before the text is written, so a failed write cannot lose it. `asked`
    // comes from the same response and tells updateLocalMoney which request the amount answers.
    requestChapterText(chapter, [this, chapter](const Value& reply, const UserBalance::Asked& asked) {
        // Read by the book's type, so a printed book's bought chapter is kept too.
        updateLocalMoney(currencyOf(reply), asked);
        (void)saveContent(contentOf(reply), chapter); // as above; the purchase itself is kept
    });
}
