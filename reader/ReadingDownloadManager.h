// ReadingDownloadManager brings the reader what it lacks from the book service:
// a book's catalogue, a chapter's text (bought on the way when the book buys
// automatically or the chapter is free or owned), a chapter's purchase offer,
// the next chapters in the background, and for whole books and batches the
// shelf record, the printed-book offer and purchase and the chapter packages.
// It stores what arrives and reports through notifications and blocks; the
// reader's requests (catalogue, chapter text, purchase offer, buy-and-load)
// each end in exactly one call of their handler or fail block.
// A chapter's text is stored only when the service delivered it, so nothing
// unbought is ever shown; a refused purchase changes no balance; packages are
// reported as delivered only after they unpacked. Main thread only.
#pragma once

#include "reader/ChapterDownloading.h"

#include "account/UserBalance.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

class ChapterInfo;
class DUVOResponse;

class ReadingDownloadManager : public ChapterDownloading {
public:
    static constexpr const char* kDidBeginDownloadNotification = "ReadingManagerDidBeginDownload";
    static constexpr const char* kDidFinishDownloadNotification = "ReadingManagerDidFinishDownload";
    static constexpr const char* kDidFailDownloadNotification = "ReadingManagerDidFailDownload";
    static constexpr const char* kShowPurchaseNotification = "ShowPurchaseViewController";
    static constexpr const char* kAddedToShelfNotification
        = "offLineDownLoadSuccessWhenPreReaderNotification";
    static constexpr const char* kErrorKey = "error";
    static constexpr const char* kChapterIdKey = "chapterID";
    static constexpr const char* kBookIdKey = "bookID";
    static constexpr const char* kBookChapterMsgKey = "bookChapterMsg";
    static constexpr const char* kTuShuChapterMsgKey = "tuShuChapterMsg";
    // The purchase-information answer of a book sold only whole.
    static constexpr int kPrintedBookOnlyStatus = 10010;
    // How far the background fetch looks ahead.
    static constexpr int kPrefetchCount = 5;

    static constexpr const char* kLoadingText = "加载中...";
    static constexpr const char* kCatalogFailedText = "加载失败";
    static constexpr const char* kContentFailedText = "载入失败";
    static constexpr const char* kAddingText = "正在添加到书架...";
    static constexpr const char* kAddedText = "添加成功";
    static constexpr const char* kAddFailedText = "添加失败";
    static constexpr const char* kDownloadFailedText = "下载失败";
    static constexpr const char* kPurchaseFailedText = "购买失败";
    static constexpr const char* kWholeBookDownloadedText = "全本已下载完毕";
    static constexpr const char* kBatchDownloadingText = "正在下载章节内容...";
    static constexpr const char* kBatchDownloadedText = "下载章节内容成功";
    static constexpr const char* kBatchDownloadFailedText = "下载章节内容失败";

    using Chapter = std::shared_ptr<ChapterInfo>;

    // Made on first use; registers itself as the engine's download service.
    static ReadingDownloadManager& shareReaderContentManager();

    // A catalogue download is under way.
    bool isDownload() const { return m_isDownload; }

    // ---- The reader's side ----
    void downloadBookCatalog(const std::string& bookId, Handler hander, Fail fail, bool showHud) override;
    void chapterContent(const Chapter& chapter, Handler hander, Fail fail) override;
    void downloadChapterContent(
        const Chapter& chapter, Handler hander, Fail fail, bool isAutoBuy, bool showMBProgessView);
    // Buys and loads one chapter with the indicator shown, as the purchase sheet does.
    void downloadChapterContent(const Chapter& chapter, Handler hander, Fail fail);
    void chapterPurchaseInfo(const Chapter& chapter, Handler dictHander, bool pushNotification, Fail fail);
    // Writes a chapter's text; false (and logged) when it could not be written.
    // No text at all is nothing to write, and no failure.
    [[nodiscard]] bool saveContent(const foundation::Value& text, const Chapter& chapter);
    // A purchase reply's balance, taken by the rule of UserBalance for what
    // the reply was asked for.
    void updateLocalMoney(const foundation::Value& money, const UserBalance::Asked& asked);
    void updatePtagWeightAfterBuy(const Chapter& chapter);
    void finishDownload();
    void failedDownload(const std::optional<std::string>& message);
    void offLineDownloadNextFiveChapterWithChapterInfo(const Chapter& chapter, std::int64_t index);

    // ---- Whole books and batches ----
    // Stores the book on the shelf; the handler gets null.
    void getBookInfo(
        const std::string& bookId, bool showToView, unsigned bookType, Handler handler, Fail fail);
    // The printed-book information; also posts its purchase request.
    void getBookInfo(const std::string& bookId, Handler handler, Fail fail) override;
    void uploadToCloudShelfWithBookID(const std::string& bookId);
    // Buys the whole book and unpacks its text; the handler gets null once unpacked.
    void purchaseTushuWithBookID(const std::string& bookId, Handler dictHander, Fail fail);
    void batchChapterInfo(const Chapter& chapter, long selectedChapterCount, Handler hander, Fail fail);
    // Downloads and unpacks a bought batch; the handler gets null once unpacked.
    void downloadBatchChapter(const Chapter& chapter, long downloadChapterCount,
        const std::optional<std::string>& url, Handler hander, Fail fail);
    void offLineDownloadWithBookInfo(const Chapter& chapter, bool isVIP);
    void offLineDownloadFromNetworkWithChapterInfo(const Chapter& chapter);
    void offLineDownloadOneVipChapterWithChapterInfo(const Chapter& chapter);
    // The user left a book without keeping it: its chapter requests are
    // cancelled and texts that still arrive for it are dropped, so its folder
    // stays gone. Asking for the book again takes it back.
    void forgetBook(const std::string& bookId);

    // Called after the balance changed, to keep the user's record; the
    // session installs it. Without one the balance lives in memory only.
    static void setUserPersister(std::function<void()> persister);

    // The reply's text and balance for the open book's type: top-level for an
    // online novel, under "data" for a printed book, none for other types.
    static foundation::Value contentOf(const foundation::Value& reply);
    static foundation::Value currencyOf(const foundation::Value& reply);
    // Whether the address may be fetched: http or https only.
    static bool isFetchableAddress(const std::string& address);

private:
    ReadingDownloadManager();
    using ChapterKey = std::pair<std::string, std::string>;

    // Downloads a package to the book's folder and unpacks it; `done` gets
    // whether both worked and the transport error, if any.
    void downloadAndUnpack(const std::string& bookId, std::shared_ptr<class DUVODownloadRequest> request,
        std::function<void(bool unpacked, bool transportError)> done);
    void postShowPurchase(foundation::Value userInfo);
    // Buy-and-load with its three endings: the text, the purchase offer
    // posted instead (`offered` gets the offer), or a failure. Without
    // `isAutoBuy` the book's automatic-purchase setting decides, read only
    // when the service asks for a purchase.
    void loadChapterContent(const Chapter& chapter, Handler hander, Handler offered, Fail fail,
        std::optional<bool> isAutoBuy, bool showMBProgessView);
    void catalogueEnded(const std::string& bookId);
    // A request refused before anything was sent fails after the call returns.
    static void failLater(Fail fail, std::string message = "");

    bool m_isDownload = false;
    // Books whose catalogue is on its way.
    std::set<std::string> m_cataloguesUnderWay;
    // Chapters whose buy-and-load request is in flight: a second one is not sent.
    std::set<ChapterKey> m_buying;
    // Books the user declined to keep (see forgetBook).
    std::set<std::string> m_forgotten;
};
