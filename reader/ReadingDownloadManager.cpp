// The reader's side of the download manager: catalogue, chapter text with
// buy-and-load, purchase information, storing what arrived, and the prefetch.
#include "reader/ReadingDownloadManager.h"

#include "reader/DownloadIndicator.h"
#include "reader/ReadingDownloadSupport.h"

#include "account/DUVOApplication.h"
#include "bookdata/BookInfo.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/DUVODownloadRequest.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "reader/ChapterManager.h"
#include "reader/ReaderStateManager.h"
#include "shell/Commons.h"

#include <utility>

using foundation::Value;
using namespace readingdownloads;

namespace {

// A function static is made on first use, so setUserPersister() can run before the manager exists.
std::function<void()>& userPersister()
{
    static std::function<void()> persister;
    return persister;
}

void post(const char* name, Value userInfo = Value())
{
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

// The caller's two blocks, of which exactly one runs, once.
class OneReply {
public:
    // The blocks of one request share a single OneReply through a shared_ptr, so they all see the
    // same m_done.
    OneReply(ChapterDownloading::Handler handler, ChapterDownloading::Fail fail)
        : m_handler(std::move(handler))
        , m_fail(std::move(fail))
    {
    }
    void deliver(const Value& value)
    {
        // The flag is set before the handler runs, so a handler that comes back here cannot run a
        // second time.
        if (std::exchange(m_done, true))
            return;
        if (m_handler)
            m_handler(value);
    }
    // After a delivery this does nothing: a caller that already has its stored text does not hear
    // of a later failure.
    void refuse(const std::string& message)
    {
        if (std::exchange(m_done, true))
            return;
        if (m_fail)
            m_fail(message, Value());
    }

private:
    ChapterDownloading::Handler m_handler;
    ChapterDownloading::Fail m_fail;
    bool m_done = false;
};

} // namespace

void ReadingDownloadManager::failLater(Fail fail, std::string message)
{
    // The block runs from the main queue, after the failing call has returned, so the caller never
    // hears the failure in the middle of its own call. Without a block nothing is queued.
    if (fail)
        foundation::Queue::main().async(
            [fail = std::move(fail), message = std::move(message)] { fail(message, Value()); });
}

ReadingDownloadManager& ReadingDownloadManager::shareReaderContentManager()
{
    static ReadingDownloadManager manager;
    return manager;
}

// The first shareReaderContentManager() call registers the manager with ChapterDownloading, so it
// has to come before code that relies on that registration.
ReadingDownloadManager::ReadingDownloadManager() { ChapterDownloading::setShared(this); }

void ReadingDownloadManager::setUserPersister(std::function<void()> persister)
{
    userPersister() = std::move(persister);
}

bool ReadingDownloadManager::isFetchableAddress(const std::string& address)
{
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

Value ReadingDownloadManager::contentOf(const Value& reply)
{
    // The book type is the one open at the time of this call. chapterPurchaseInfo() notes the type
    // when it sends its request instead.
    return replyMember(reply, ChapterManager::shareChapterManager().bookType(), "content");
}

Value ReadingDownloadManager::currencyOf(const Value& reply)
{
    return replyMember(reply, ChapterManager::shareChapterManager().bookType(), "currency");
}

// ---- Catalogue ----

void ReadingDownloadManager::downloadBookCatalog(
    const std::string& bookId, Handler hander, Fail fail, bool showHud)
{
    // Asking for a book again lifts the mark forgetBook() left, so its chapter texts are stored
    // again.
    m_forgotten.erase(bookId);
    // Only a second download of the same book waits for the first: the user
    // may have left one book and opened another while its catalogue was on
    // its way.
    if (!Commons::isNetworkReachability() || m_cataloguesUnderWay.contains(bookId)) {
        // A download refused here posts no notification, so the state shown for a catalogue
        // already under way stays as it is.
        failLater(std::move(fail));
        return;
    }
    // From here on each end of the request has to pass through catalogueEnded(), or later
    // downloads of this book would be refused.
    m_cataloguesUnderWay.insert(bookId);
    m_isDownload = true;
    std::shared_ptr<DownloadIndicator> indicator = showHud ? DownloadIndicator::show("") : nullptr;
    post(ReaderStateManager::kCatalogWillDownloadNotification);
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::updateChapterWithBookID(bookId, {}, 0),
        [this, bookId, indicator, hander = std::move(hander), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            const Value& reply = replyOf(*response);
            if (response->retCode() != 1) {
                post(ReaderStateManager::kCatalogFailedNotification);
                if (indicator)
                    indicator->finishWithText(kCatalogFailedText, 1);
                // The book leaves the set before the fail block runs, so the block may ask for the
                // same catalogue again at once.
                catalogueEnded(bookId);
                failedDownload(std::string(kCatalogFailedText));
                if (fail)
                    fail(kCatalogFailedText, Value());
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            if (!data || !data->is_array() || data->empty()) {
                // Nothing to store is a failure the page can retry.
                if (indicator)
                    indicator->hide();
                catalogueEnded(bookId);
                post(ReaderStateManager::kCatalogFailedNotification);
                failedDownload(std::string(kCatalogFailedText));
                if (fail)
                    fail(kCatalogFailedText, Value());
                return;
            }
            // data points into the response, which the storing block does not hold, so the
            // catalogue is copied for it.
            Value catalogue = *data;
            RCChapterInfoManager::createChapterInfoWithCatalogs(
                catalogue, 0, bookId, [this, bookId, indicator, hander, catalogue] {
                    // Success is announced from the main queue once the storing has called back.
                    // The handler comes last, when the state is already updated and the book is
                    // free for another download.
                    foundation::Queue::main().async([this, bookId, indicator, hander, catalogue] {
                        post(ReaderStateManager::kCatalogSuccessNotification);
                        if (indicator)
                            indicator->hide();
                        catalogueEnded(bookId);
                        if (hander)
                            hander(catalogue);
                    });
                });
        });
}

void ReadingDownloadManager::catalogueEnded(const std::string& bookId)
{
    m_cataloguesUnderWay.erase(bookId);
    // The flag covers all books: with A and B under way, the end of A leaves it true and the end
    // of B clears it.
    m_isDownload = !m_cataloguesUnderWay.empty();
}

// ---- Chapter text ----

void ReadingDownloadManager::chapterContent(const Chapter& chapter, Handler hander, Fail fail)
{
    if (!chapter) {
        // No record yet (the catalogue is still on its way): nothing to ask for.
        failLater(std::move(fail));
        return;
    }
    const std::string bookId = chapter->bookID().value_or("");
    const std::string chapterId = chapter->chapterID().value_or("");
    m_forgotten.erase(bookId);
    auto& books = RCBookManager::defaultManager();
    // A missing file and an unreadable one both leave this empty, which below means that the text
    // has to be fetched.
    std::string stored;
    if (books.isExistBookTextWithBookID(bookId, chapterId))
        stored = books.getBookTextWithBookID(bookId, chapterId).value_or("");
    // A stored text answers at once; an empty file is fetched like a missing one.
    auto reply = std::make_shared<OneReply>(std::move(hander), std::move(fail));
    // This runs the handler inside the call, before chapterContent() returns.
    if (!stored.empty())
        reply->deliver(Value(stored));
    auto& state = ReaderStateManager::sharedReaderStateManager();
    // Offline, or with the current chapter on the download list, no request is made. A caller that
    // got the stored text is done; one without a text is refused later from the main queue.
    if (!Commons::isNetworkReachability() || state.isCurrentChapterDownloading()) {
        if (stored.empty())
            failLater([reply](const std::string&, const Value&) { reply->refuse(""); });
        return;
    }
    // The earlier text requests are cancelled and their list entries dropped together, so the list
    // then holds at most the current chapter. That id comes from ChapterManager, while the blocks
    // below remove this chapter's own id; the two pair up when the chapter asked for is the
    // current one.
    DUVONetworkAPIClient::sharedClient().cancelAllGetChapterContentOperation();
    state.removeAllChapters();
    state.addCurrentDownloadChapter();
    if (!stored.empty())
        return;

    // A flag the record lacks counts as 0: not bought, and not vip.
    const bool bought = chapter->buy().value_or(0) != 0;
    const bool vip = chapter->is_vip().value_or(0) != 0;
    std::optional<std::string> id = chapter->chapterID();
    // Failures reach the page through the notification; the caller hears too,
    // so it may ask again later.
    auto failed = [this, id, reply](const std::string& message, const Value&) {
        // The id leaves the list before the caller hears. Were it still there, a retry from the
        // fail block would be turned away as already downloading.
        ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
        failedDownload(message);
        reply->refuse(message);
    };
    // The purchase offer went to the reading screen instead of a text.
    auto offered = [id, reply](const Value&) {
        ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
        reply->refuse("");
    };
    auto delivered = [id, reply](const Value& text) {
        ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
        reply->deliver(text);
    };
    // The automatic-purchase setting is a store read; a chapter already
    // bought or free needs it only if the service answers that it is for sale.
    const bool forSale = !bought && vip;
    // With automatic purchase off, the purchase information is asked for instead of the text. The
    // answer may still carry a text, which is delivered; otherwise chapterPurchaseInfo() has
    // posted the offer before this block runs, so offered() only closes the request.
    if (forSale && RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(bookId) == 0) {
        chapterPurchaseInfo(
            chapter,
            [delivered, offered](const Value& answer) {
                Value text = ReadingDownloadManager::contentOf(answer);
                if (text.is_string() && !text.get<std::string>().empty())
                    delivered(text);
                else
                    offered(answer);
            },
            true, failed);
        return;
    }
    // Only this path posts the notification here, as chapterPurchaseInfo() posts its own.
    post(kDidBeginDownloadNotification);
    // For a chapter on sale the setting was just read as on, so true is passed. For others nullopt
    // leaves the reading to loadChapterContent(), should the service answer with status 0.
    loadChapterContent(
        chapter, delivered, offered, failed, forSale ? std::optional(true) : std::nullopt, false);
}

void ReadingDownloadManager::downloadChapterContent(const Chapter& chapter, Handler hander, Fail fail)
{
    // The short form never buys by itself and shows the progress indicator.
    downloadChapterContent(chapter, std::move(hander), std::move(fail), false, true);
}

void ReadingDownloadManager::downloadChapterContent(
    const Chapter& chapter, Handler hander, Fail fail, bool isAutoBuy, bool showMBProgessView)
{
    // Without a text the purchase offer is posted; to this caller that is no delivery.
    Handler offered = [fail](const Value&) {
        if (fail)
            fail("", Value());
    };
    loadChapterContent(
        chapter, std::move(hander), std::move(offered), std::move(fail), isAutoBuy, showMBProgessView);
}

void ReadingDownloadManager::loadChapterContent(const Chapter& chapter, Handler hander, Handler offered,
    Fail fail, std::optional<bool> isAutoBuy, bool showMBProgessView)
{
    if (!chapter || !Commons::isNetworkReachability()) {
        failLater(std::move(fail));
        return;
    }
    // The book id is part of the key, so equal chapter ids in two books do not block each other.
    const ChapterKey key { chapter->bookID().value_or(""), chapter->chapterID().value_or("") };
    // A second tap while the first purchase is on its way buys nothing more.
    if (!m_buying.insert(key).second) {
        failLater(std::move(fail));
        return;
    }
    std::shared_ptr<DownloadIndicator> indicator
        = showMBProgessView ? DownloadIndicator::show(kLoadingText) : nullptr;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getChapterContentWithBookID(chapter->bookID(), chapter->chapterID()),
        [this, key, chapter, indicator, isAutoBuy, hander = std::move(hander), offered = std::move(offered),
            fail = std::move(fail)](std::shared_ptr<DUVOResponse> response) {
            // The key goes first, whatever the outcome, so a handler below may ask for the same
            // chapter again.
            m_buying.erase(key);
            const Value& reply = replyOf(*response);
            const int status = response->retCode();
            if (status == 1) {
                if (indicator)
                    indicator->hide();
                Value text = contentOf(reply);
                // The text is stored before anyone hears of it. Balance and weights are updated
                // even when the write failed, since they follow from the service's reply and not
                // from the file.
                const bool stored = saveContent(text, chapter);
                updateLocalMoney(currencyOf(reply), response->balanceAsked());
                updatePtagWeightAfterBuy(chapter);
                if (!stored) {
                    if (fail)
                        fail(kContentFailedText, Value());
                    return;
                }
                // The two tests exclude each other, so either the handler or the fail block runs,
                // not both.
                const bool hasText = text.is_string() && !text.get<std::string>().empty();
                if (hasText && hander)
                    hander(text);
                // A success without a text still ends the request.
                if (!hasText && fail)
                    fail(kContentFailedText, Value());
                return;
            }
            // Status 0 without an error is where buying is decided. An isAutoBuy of false goes on
            // to the message below; nullopt with a non-zero setting goes on to
            // chapterPurchaseInfo(). The && keeps the setting unread for other statuses.
            const bool autoBuy = status == 0 && !response->error()
                && isAutoBuy.value_or(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(key.first) != 0);
            if (autoBuy) {
                if (indicator)
                    indicator->hide();
                // The second request ends in one of three ways: a text for hander, an offer for
                // offered, or a failure for fail. The list entry is removed before either of the
                // first two is called.
                std::optional<std::string> id = chapter->chapterID();
                chapterPurchaseInfo(
                    chapter,
                    [id, hander, offered](const Value& answer) {
                        ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
                        Value text = contentOf(answer);
                        if (text.is_string() && !text.get<std::string>().empty()) {
                            if (hander)
                                hander(text);
                        } else if (offered) {
                            offered(answer);
                        }
                    },
                    true,
                    [fail](const std::string&, const Value&) {
                        // The reason is dropped here: the caller gets an empty message, whatever
                        // chapterPurchaseInfo() reported.
                        if (fail)
                            fail("", Value());
                    });
                return;
            }
            // Here the service itself declined, so its own words go to the indicator and the
            // caller. Errors and other statuses fall through to the general text.
            if (status == 0 && !response->error()) {
                const std::string message = response->descText().value_or("");
                if (indicator)
                    indicator->finishWithText(message, 1);
                if (fail)
                    fail(message, Value());
                return;
            }
            if (indicator)
                indicator->finishWithText(kContentFailedText, 1);
            if (fail)
                fail(kContentFailedText, Value());
        });
}

// ---- Purchase information ----

void ReadingDownloadManager::chapterPurchaseInfo(
    const Chapter& chapter, Handler dictHander, bool pushNotification, Fail fail)
{
    if (!chapter || !Commons::isNetworkReachability()) {
        failLater(std::move(fail));
        return;
    }
    post(kDidBeginDownloadNotification);
    // The type is noted now because the user may open another book before the reply arrives, and
    // the reply has to be read by the type it was asked for.
    const BookType type = ChapterManager::shareChapterManager().bookType();
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getChapterContentInfoWithBookID(chapter->bookID(), chapter->chapterID()),
        [this, chapter, type, pushNotification, dictHander = std::move(dictHander), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            auto failWith = [fail](const std::string& message) {
                if (fail)
                    fail(message, Value());
            };
            if (response->error()) {
                failWith(kContentFailedText);
                return;
            }
            const Value& reply = replyOf(*response);
            const std::string bookId = chapter->bookID().value_or("");
            const std::optional<std::string> chapterId = chapter->chapterID();
            // This status leads to a second request, for the whole book instead of the chapter.
            // The caller's blocks are passed on to it, so they run when that one ends.
            if (response->retCode() == kPrintedBookOnlyStatus) {
                DUVONetworkAPIClient::sharedClient().startPublicRequest(
                    DUVORequest::getTushuInfoWithBookID(bookId),
                    [this, bookId, chapterId, pushNotification, dictHander, failWith](
                        std::shared_ptr<DUVOResponse> info) {
                        if (info->error()) {
                            failWith("");
                            return;
                        }
                        if (info->retCode() != 1 || !info->objectData()) {
                            failWith(info->descText().value_or(""));
                            return;
                        }
                        const Value& infoReply = *info->objectData();
                        // The chapter leaves the list and the download is finished before the
                        // offer is posted, so the screen shows the sheet with no loading left
                        // under it. dictHander gets the reply whether or not the offer was posted.
                        if (pushNotification) {
                            ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(chapterId);
                            finishDownload();
                            Value userInfo { { kBookIdKey, bookId }, { kTuShuChapterMsgKey, infoReply } };
                            // Without a chapter id the key is left out here, while the chapter
                            // offer below carries an empty one.
                            if (chapterId)
                                userInfo[kChapterIdKey] = *chapterId;
                            postShowPurchase(std::move(userInfo));
                        }
                        if (dictHander)
                            dictHander(infoReply);
                    });
                return;
            }
            if (response->retCode() != 1) {
                failWith(response->descText().value_or(""));
                return;
            }
            Value text = replyMember(reply, type, "content");
            const bool hasText = text.is_string() && !text.get<std::string>().empty();
            // Only a printed book whose content begins with "http" takes this way. An address
            // further inside the text does not count, and other book types keep such a text as it
            // is.
            if (hasText && type == BookType::PrintedBook && text.get<std::string>().rfind("http", 0) == 0) {
                // A package link: the whole text arrives as a package.
                auto request = DUVODownloadRequest::downloadTushuWithBookID(bookId, text.get<std::string>());
                downloadAndUnpack(bookId, request, [bookId, dictHander, failWith](bool unpacked, bool) {
                    if (!unpacked) {
                        failWith("");
                        return;
                    }
                    // The unpacked text is read back and put under data and content, so that
                    // callers can read it as they read a reply. If it cannot be read back,
                    // dictHander gets a null value.
                    auto whole = RCBookManager::defaultManager().getNoChaptersTushuBookTextWithBookID(bookId);
                    if (dictHander)
                        dictHander(whole ? Value { { "data", { { "content", *whole } } } } : Value());
                });
                return;
            }
            if (hasText) {
                // The text is stored before dictHander runs, so callers only pass it on and need
                // not save it. A failed write ends in the fail block, and dictHander is not
                // called.
                if (!saveContent(text, chapter)) {
                    failWith(kContentFailedText);
                    return;
                }
                if (dictHander)
                    dictHander(reply);
                return;
            }
            // A success without a text means the chapter has to be bought. With pushNotification
            // false no offer is posted, and dictHander alone learns of it.
            if (pushNotification) {
                ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(chapterId);
                finishDownload();
                postShowPurchase(
                    Value { { kChapterIdKey, chapterId.value_or("") }, { kBookChapterMsgKey, reply } });
            }
            if (dictHander)
                dictHander(reply);
        });
}

void ReadingDownloadManager::postShowPurchase(Value userInfo)
{
    post(kShowPurchaseNotification, std::move(userInfo));
}

// ---- Storing what arrived ----

bool ReadingDownloadManager::saveContent(const Value& text, const Chapter& chapter)
{
    // True means that no write failed, not that something was written. loadChapterContent()
    // therefore checks for a text of its own.
    if (!chapter || !text.is_string() || text.get<std::string>().empty())
        return true;
    const std::string bookId = chapter->bookID().value_or("");
    const std::string chapterId = chapter->chapterID().value_or("");
    // A reply that arrives after forgetBook() is not written but still counts as success, so its
    // text can reach the caller without bringing the removed book's file back.
    if (m_forgotten.contains(bookId))
        return true;
    if (RCBookManager::defaultManager().writeBookTextWithBookID(bookId, chapterId, text.get<std::string>()))
        return true;
    foundation::Log::error("Chapter text not written: book " + bookId + ", chapter " + chapterId);
    return false;
}

void ReadingDownloadManager::forgetBook(const std::string& bookId)
{
    // The mark comes before the cancelling and covers replies that still get through. It stays
    // until downloadBookCatalog() or chapterContent() asks for the book again.
    m_forgotten.insert(bookId);
    DUVONetworkAPIClient::sharedClient().cancelAllGetChapterContentOperation();
}

void ReadingDownloadManager::updateLocalMoney(const Value& money, const UserBalance::Asked& asked)
{
    // A reply without a balance is ordinary and leaves the last one, with no warning.
    if (money.is_null())
        return;
    // A balance that is no whole amount keeps the last good one.
    const auto balance = foundation::exactAmount(money);
    if (!balance) {
        foundation::Log::warning("Purchase reply: the balance is no whole amount; the last one stays");
        return;
    }
    // asked belongs to the request this balance came with, and take() may turn the balance down.
    // The user is persisted only when it was taken.
    if (!UserBalance::take(asked, *balance))
        return;
    if (userPersister())
        userPersister()();
}

void ReadingDownloadManager::updatePtagWeightAfterBuy(const Chapter& chapter)
{
    // Weights are counted for online novels only, judged by the book now open. A book without a
    // record is still counted, with no ptag.
    if (!chapter || ChapterManager::shareChapterManager().bookType() != BookType::OnlineNovel)
        return;
    auto book = RCBookInfoManager::getBookInfoByBookID(chapter->bookID());
    PersonalityWeightManager::defaultManager().buyChapterWithBookID(
        chapter->bookID(), chapter->chapterID(), book ? book->ptag() : std::nullopt);
}

void ReadingDownloadManager::finishDownload()
{
    // The flag is cleared before the notification, so observers that look at it already see the
    // end of the download.
    m_isDownload = false;
    post(kDidFinishDownloadNotification);
}

void ReadingDownloadManager::failedDownload(const std::optional<std::string>& message)
{
    m_isDownload = false;
    // A missing message is sent as an empty one, so the error key is present in each of these
    // notifications.
    post(kDidFailDownloadNotification, Value { { kErrorKey, message.value_or("") } });
}

// ---- Prefetch ----

void ReadingDownloadManager::offLineDownloadNextFiveChapterWithChapterInfo(
    const Chapter& chapter, std::int64_t index)
{
    // An index of -1 is allowed and starts with the first chapter. Anything lower would make index
    // + 1 negative, which the cast to size_t below would turn into a huge position.
    if (!chapter || index < -1)
        return;
    const auto catalogue = RCChapterInfoManager::getAllChapterInfosByBookID(chapter->bookID());
    const auto count = static_cast<std::int64_t>(catalogue.size());
    // Both bounds hold at once: with 10 chapters, index 8 leaves only entry 9, and index 9 leaves
    // none.
    for (std::int64_t next = index + 1; next <= index + kPrefetchCount && next < count; ++next)
        offLineDownloadWithBookInfo(catalogue[static_cast<size_t>(next)], false);
    // The very next chapter was already passed with false in the loop and is passed again with
    // true. The test keeps the last chapter from reading past the end.
    if (index + 1 < count)
        offLineDownloadWithBookInfo(catalogue[static_cast<size_t>(index + 1)], true);
}
