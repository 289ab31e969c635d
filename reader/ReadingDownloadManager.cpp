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
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "reader/ChapterManager.h"
#include "reader/ReaderStateManager.h"
#include "shell/Commons.h"

using foundation::Value;
using namespace readingdownloads;

namespace {

std::function<void()>& userPersister()
{
    static std::function<void()> persister;
    return persister;
}

void post(const char* name, Value userInfo = Value())
{
    foundation::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

} // namespace

ReadingDownloadManager& ReadingDownloadManager::shareReaderContentManager()
{
    static ReadingDownloadManager manager;
    return manager;
}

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
    return replyMember(reply, ChapterManager::shareChapterManager().bookType(), "content");
}

Value ReadingDownloadManager::currencyOf(const Value& reply)
{
    return replyMember(reply, ChapterManager::shareChapterManager().bookType(), "currency");
}

// ---- Catalogue ----

void ReadingDownloadManager::downloadBookCatalog(
    const std::string& bookId, Handler hander, Fail, bool showHud)
{
    if (!Commons::isNetworkReachability() || m_isDownload)
        return;
    m_isDownload = true;
    std::shared_ptr<DownloadIndicator> indicator = showHud ? DownloadIndicator::show("") : nullptr;
    post(ReaderStateManager::kCatalogWillDownloadNotification);
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::updateChapterWithBookID(bookId, {}, 0),
        [this, bookId, indicator, hander = std::move(hander)](std::shared_ptr<DUVOResponse> response) {
            const Value& reply = replyOf(*response);
            if (response->retCode() != 1) {
                post(ReaderStateManager::kCatalogFailedNotification);
                if (indicator)
                    indicator->finishWithText(kCatalogFailedText, 1);
                m_isDownload = false;
                failedDownload(std::string(kCatalogFailedText));
                return;
            }
            const Value* data = foundation::ValueReading::member(reply, "data");
            if (!data || !data->is_array() || data->empty()) {
                // Nothing to store is a failure the page can retry.
                if (indicator)
                    indicator->hide();
                m_isDownload = false;
                post(ReaderStateManager::kCatalogFailedNotification);
                failedDownload(std::string(kCatalogFailedText));
                return;
            }
            Value catalogue = *data;
            RCChapterInfoManager::createChapterInfoWithCatalogs(
                catalogue, 0, bookId, [this, indicator, hander, catalogue] {
                    foundation::Queue::main().async([this, indicator, hander, catalogue] {
                        post(ReaderStateManager::kCatalogSuccessNotification);
                        if (indicator)
                            indicator->hide();
                        m_isDownload = false;
                        if (hander)
                            hander(catalogue);
                    });
                });
        });
}

// ---- Chapter text ----

void ReadingDownloadManager::chapterContent(const Chapter& chapter, Handler hander, Fail fail)
{
    if (!chapter)
        return;
    const std::string bookId = chapter->bookID().value_or("");
    const std::string chapterId = chapter->chapterID().value_or("");
    auto& books = RCBookManager::defaultManager();
    const bool exists = books.isExistBookTextWithBookID(bookId, chapterId);
    std::string stored;
    if (exists) {
        stored = books.getBookTextWithBookID(bookId, chapterId).value_or("");
        if (hander)
            hander(Value(stored));
    }
    auto& state = ReaderStateManager::sharedReaderStateManager();
    if (!Commons::isNetworkReachability() || state.isCurrentChapterDownloading())
        return;
    DUVONetworkAPIClient::sharedClient().cancelAllGetChapterContentOperation();
    state.removeAllChapters();
    state.addCurrentDownloadChapter();
    if (exists && !stored.empty())
        return;

    const bool bought = chapter->buy().value_or(0) != 0;
    const bool vip = chapter->is_vip().value_or(0) != 0;
    const std::int64_t autoPurchase = RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(bookId);
    std::optional<std::string> id = chapter->chapterID();
    // Failures reach the page through the notification; the caller hears too,
    // so it may ask again later.
    auto failed = [this, id, fail](const std::string& message, const Value& reply) {
        ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
        failedDownload(message);
        if (fail)
            fail(message, reply);
    };
    if (!bought && autoPurchase == 0 && vip) {
        chapterPurchaseInfo(
            chapter,
            [id, hander](const Value& reply) {
                ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
                Value text = ReadingDownloadManager::contentOf(reply);
                if (text.is_string() && !text.get<std::string>().empty() && hander)
                    hander(text);
            },
            true, failed);
        return;
    }
    post(kDidBeginDownloadNotification);
    downloadChapterContent(
        chapter,
        [id, hander](const Value& text) {
            ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
            if (hander)
                hander(text);
        },
        failed, autoPurchase != 0, false);
}

void ReadingDownloadManager::downloadChapterContent(const Chapter& chapter, Handler hander, Fail fail)
{
    downloadChapterContent(chapter, std::move(hander), std::move(fail), false, true);
}

void ReadingDownloadManager::downloadChapterContent(
    const Chapter& chapter, Handler hander, Fail fail, bool isAutoBuy, bool showMBProgessView)
{
    if (!chapter || !Commons::isNetworkReachability())
        return;
    const ChapterKey key { chapter->bookID().value_or(""), chapter->chapterID().value_or("") };
    // A second tap while the first purchase is on its way buys nothing more.
    if (!m_buying.insert(key).second)
        return;
    std::shared_ptr<DownloadIndicator> indicator
        = showMBProgessView ? DownloadIndicator::show(kLoadingText) : nullptr;
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getChapterContentWithBookID(chapter->bookID(), chapter->chapterID()),
        [this, key, chapter, indicator, isAutoBuy, hander = std::move(hander), fail = std::move(fail)](
            std::shared_ptr<DUVOResponse> response) {
            m_buying.erase(key);
            const Value& reply = replyOf(*response);
            const int status = response->retCode();
            if (status == 1) {
                if (indicator)
                    indicator->hide();
                Value text = contentOf(reply);
                saveContent(text, chapter);
                updateLocalMoney(currencyOf(reply));
                updatePtagWeightAfterBuy(chapter);
                if (text.is_string() && !text.get<std::string>().empty() && hander)
                    hander(text);
                return;
            }
            if (status == 0 && !response->error() && isAutoBuy) {
                if (indicator)
                    indicator->hide();
                std::optional<std::string> id = chapter->chapterID();
                chapterPurchaseInfo(
                    chapter,
                    [id](const Value&) {
                        ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(id);
                    },
                    true,
                    [fail](const std::string&, const Value&) {
                        if (fail)
                            fail("", Value());
                    });
                return;
            }
            if (status == 0 && !response->error()) {
                const std::string message = messageOf(*response).value_or("");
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
    if (!chapter || !Commons::isNetworkReachability())
        return;
    post(kDidBeginDownloadNotification);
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
                            failWith(messageOf(*info).value_or(""));
                            return;
                        }
                        const Value& infoReply = *info->objectData();
                        if (pushNotification) {
                            ReaderStateManager::sharedReaderStateManager().removeDownloadChapter(chapterId);
                            finishDownload();
                            Value userInfo { { kBookIdKey, bookId }, { kTuShuChapterMsgKey, infoReply } };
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
                failWith(messageOf(*response).value_or(""));
                return;
            }
            Value text = replyMember(reply, type, "content");
            const bool hasText = text.is_string() && !text.get<std::string>().empty();
            if (hasText && type == BookType::PrintedBook && text.get<std::string>().rfind("http", 0) == 0) {
                // A package link: the whole text arrives as a package.
                auto request = DUVODownloadRequest::downloadTushuWithBookID(bookId, text.get<std::string>());
                downloadAndUnpack(bookId, request, [bookId, dictHander, failWith](bool unpacked, bool) {
                    if (!unpacked) {
                        failWith("");
                        return;
                    }
                    auto whole = RCBookManager::defaultManager().getNoChaptersTushuBookTextWithBookID(bookId);
                    if (dictHander)
                        dictHander(whole ? Value { { "data", { { "content", *whole } } } } : Value());
                });
                return;
            }
            if (hasText) {
                saveContent(text, chapter);
                if (dictHander)
                    dictHander(reply);
                return;
            }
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

void ReadingDownloadManager::saveContent(const Value& text, const Chapter& chapter)
{
    if (!chapter || !text.is_string() || text.get<std::string>().empty())
        return;
    RCBookManager::defaultManager().writeBookTextWithBookID(
        chapter->bookID().value_or(""), chapter->chapterID().value_or(""), text.get<std::string>());
}

void ReadingDownloadManager::updateLocalMoney(const Value& money)
{
    if (!money.is_string() && !money.is_number())
        return;
    auto user = DUVOApplication::sharedApplication().user();
    if (!user)
        return;
    user->currency_total = foundation::ValueReading::integerValue(money);
    if (userPersister())
        userPersister()();
}

void ReadingDownloadManager::updatePtagWeightAfterBuy(const Chapter& chapter)
{
    if (!chapter || ChapterManager::shareChapterManager().bookType() != BookType::OnlineNovel)
        return;
    auto book = RCBookInfoManager::getBookInfoByBookID(chapter->bookID());
    PersonalityWeightManager::defaultManager().buyChapterWithBookID(
        chapter->bookID(), chapter->chapterID(), book ? book->ptag() : std::nullopt);
}

void ReadingDownloadManager::finishDownload()
{
    m_isDownload = false;
    post(kDidFinishDownloadNotification);
}

void ReadingDownloadManager::failedDownload(const std::optional<std::string>& message)
{
    m_isDownload = false;
    post(kDidFailDownloadNotification, Value { { kErrorKey, message.value_or("") } });
}

// ---- Prefetch ----

void ReadingDownloadManager::offLineDownloadNextFiveChapterWithChapterInfo(
    const Chapter& chapter, std::int64_t index)
{
    if (!chapter || index < -1)
        return;
    const auto catalogue = RCChapterInfoManager::getAllChapterInfosByBookID(chapter->bookID());
    const auto count = static_cast<std::int64_t>(catalogue.size());
    for (std::int64_t next = index + 1; next <= index + kPrefetchCount && next < count; ++next)
        offLineDownloadWithBookInfo(catalogue[static_cast<size_t>(next)], false);
    if (index + 1 < count)
        offLineDownloadWithBookInfo(catalogue[static_cast<size_t>(index + 1)], true);
}
