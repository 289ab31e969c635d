// The purchase sheets over the reading screen, on the stand-in's shop: a
// paid chapter of a novel (and the batch sheet it opens), a printed book sold
// whole, and the offline download of the coming chapters.
#include "bookdata/BookType.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/ui/ViewController.h"
#include "purchases/BatchPurchaseVCtrl.h"
#include "purchases/OffLinePurchaseVCtrl.h"
#include "purchases/PurchaseVCtrl.h"
#include "purchases/TuShuPurchaseVCtrl.h"
#include "reader/DUVOFolivo.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

namespace {

    // The shop's paid novel (chapter 3000104 on are VIP) and printed book.
    constexpr const char* kPaidNovel = "30001";
    constexpr const char* kPaidChapter = "3000104";
    constexpr const char* kPrintedBook = "40001";

    // The sheet over the reading screen: sheets are laid over its stack, the
    // offline sheet over the screen itself.
    std::shared_ptr<ui::ViewController> sheet(Stage& stage)
    {
        auto screen = stage.reader();
        if (!screen)
            return nullptr;
        if (auto over = screen->presentedViewController())
            return over;
        return stage.tabNavigation(Stage::kShelfTab)->presentedViewController();
    }

    template <class... Sheets> bool showsOneOf(Stage& stage)
    {
        auto shown = sheet(stage);
        return shown && (Stage::shownAs<Sheets>(shown) || ...);
    }

    // Opens the book at a chapter it does not own and taps the page's buy
    // button until the reader has the offer and shows it.
    template <class Sheet>
    std::optional<std::string> openOffer(
        Stage& stage, const char* bookId, BookType type, const char* chapterId);

    // The offer again; when the run bought what it was selling, in a shop as on the first day.
    template <class Sheet>
    std::optional<std::string> openOfferAgain(
        Stage& stage, const char* bookId, BookType type, const char* chapterId)
    {
        if (!openOffer<Sheet>(stage, bookId, type, chapterId))
            return std::nullopt;
        if (auto failure = stage.reopenShop(bookId))
            return failure;
        return openOffer<Sheet>(stage, bookId, type, chapterId);
    }

    template <class Sheet>
    std::optional<std::string> openOffer(
        Stage& stage, const char* bookId, BookType type, const char* chapterId)
    {
        if (auto failure = stage.openBook(bookId, static_cast<unsigned>(type), Stage::kNoAnimation))
            return failure;
        if (chapterId) {
            // Only a chapter of a stored catalogue can be asked for.
            if (!stage.waitFor(
                    [&] {
                        return RCChapterInfoManager::getChapterInfoByChapterID(chapterId, bookId) != nullptr;
                    },
                    20))
                return std::string("no catalogue of book ") + bookId;
            stage.settle(1);
            if (auto reader = stage.reader())
                reader->jumpToChapter(chapterId);
        }
        // The page's buy button, pressed once a second until the offer shows.
        int turns = 0;
        bool shown = stage.waitFor(
            [&] {
                if (showsOneOf<Sheet>(stage))
                    return true;
                if (auto reader = stage.reader(); reader && turns++ % 20 == 0)
                    reader->readerPurchaseButtonDidClick(nullptr);
                return false;
            },
            20);
        stage.settle(1);
        if (!shown)
            return std::string("no purchase sheet over book ") + bookId;
        // A tap beside the sheet closes it.
        if (auto page = Stage::shownAs<Sheet>(sheet(stage)))
            stage.aimAt(page->view());
        return std::nullopt;
    }

} // namespace

void addPurchaseScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back({
        "purchase",
        "the chapter purchase sheet over a paid chapter, and the batch sheet it opens",
        [](Stage& stage) {
            return openOfferAgain<PurchaseVCtrl>(stage, kPaidNovel, BookType::OnlineNovel, kPaidChapter);
        },
        showsOneOf<PurchaseVCtrl, BatchPurchaseVCtrl>,
        nullptr,
    });
    all.push_back({
        "purchase-printed",
        "the printed book's sheet: the whole book for coins",
        [](Stage& stage) {
            return openOfferAgain<TuShuPurchaseVCtrl>(stage, kPrintedBook, BookType::PrintedBook, nullptr);
        },
        showsOneOf<TuShuPurchaseVCtrl>,
        nullptr,
    });
    all.push_back({
        "offline-download",
        "the sheet that downloads the coming chapters for reading offline",
        [](Stage& stage) -> std::optional<std::string> {
            if (auto failure = stage.openBook(
                    kPaidNovel, static_cast<unsigned>(BookType::OnlineNovel), Stage::kNoAnimation))
                return failure;
            if (!showsOneOf<OffLinePurchaseVCtrl>(stage)) {
                stage.reader()->offLineDownload();
                stage.settle(1);
            }
            auto page = Stage::shownAs<OffLinePurchaseVCtrl>(sheet(stage));
            if (!page)
                return "the offline download sheet did not open";
            stage.aimAt(page->view());
            return std::nullopt;
        },
        showsOneOf<OffLinePurchaseVCtrl>,
        nullptr,
    });
}

MONKEY_SCREENS(addPurchaseScreens);

} // namespace monkey
