/*
 * Shows a batch offer in a sheet and carries out its purchase. setBatchMsg takes the service's
 * reply and, when its status is 1, keeps the offer in m_msg and has updateContent fill the labels,
 * amounts and button. The button's title then decides whether a tap buys or posts the event for a
 * recharge. A purchase goes through ReadingDownloadManager, whose success handler updates the
 * local balance and the book's weight, closes the sheet and posts the buy event. A finished
 * recharge asks for the offer again and feeds the reply back into setBatchMsg.
 */
#include "purchases/BatchPurchaseVCtrl.h"

#include "purchases/PurchaseLook.h"
#include "purchases/SheetActions.h"
#include "purchases/SheetColumn.h"

#include "bookdata/ChapterInfo.h"
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/Queue.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/SharedManagers.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

using foundation::Value;
using namespace purchaselook;

namespace {

// What "%@" shows for a value that is not there.
constexpr const char* kMissing = "(null)";

// Both an unset field and a value without a text of its own come out as the missing mark, so the
// labels can be joined without further checks.
std::string shown(const std::optional<Value>& value)
{
    return value ? shownText(&*value).value_or(kMissing) : kMissing;
}

// The coloured length of a number of the explanation: its text's, 0 when missing.
std::int64_t shownLength(const std::optional<Value>& value)
{
    return value ? length(shownText(&*value).value_or("")) : 0;
}

// Reads the number through its shown text; a field that is unset or has no text counts as 0, which
// keeps the sums below defined.
std::int64_t integerOf(const std::optional<Value>& value)
{
    return value ? integerValue(shownText(&*value).value_or("")) : 0;
}

} // namespace

void BatchPurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    // The order matters: layoutContentViews dereferences the views that initContent makes.
    initContent();
    layoutContentViews();
    m_observations
        = observeRecharge(weakCall(weakSheet(*this), &BatchPurchaseVCtrl::batchPurchaseVCtrlRechargeSucesss));
}

void BatchPurchaseVCtrl::initContent()
{
    auto root = view();
    // The texts given here and in setPurchaseDetailView are samples that stand until updateContent
    // replaces them with an offer's own.
    m_chapterCountLabel = textLabel("50章", 17, ui::Color::black());
    root->addSubview(m_chapterCountLabel);
    setPurchaseDetailView();
    m_amounts = AmountLines::add(*root, "应付总额：", "账户余额：", ui::Color::lightGray());

    m_purchaseButton = purchaselook::purchaseButton();
    m_purchaseButton->addTarget(
        weakSheet(*this), &BatchPurchaseVCtrl::purchaseButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(m_purchaseButton);

    m_explainLable
        = textLabel("其中免费章节1章，已购买章节8章。\n免费章节及已购买章节不会重复扣费。", 14, noteGrey());
    m_explainLable->setNumberOfLines(2);
    root->addSubview(m_explainLable);

    m_closeButton = outlinedCancelButton();
    m_closeButton->addTarget(
        weakSheet(*this), &BatchPurchaseVCtrl::closeBatchaseVCtrl, ui::ControlEventTouchUpInside);
    root->addSubview(m_closeButton);
}

void BatchPurchaseVCtrl::setPurchaseDetailView()
{
    m_detailView = std::make_shared<ui::View>();
    m_detailView->setBackgroundColor(ui::Color::rgb(234, 236, 237));
    view()->addSubview(m_detailView);
    m_chapterCountFromLabel = textLabel("第51章 归来", 15, ui::Color::lightGray());
    m_detailView->addSubview(m_chapterCountFromLabel);
    m_chapterCountToLabel = textLabel("第100章 头破血流", 15, ui::Color::lightGray());
    m_detailView->addSubview(m_chapterCountToLabel);
}

void BatchPurchaseVCtrl::layoutContentViews()
{
    const double inner = SheetColumn::innerWidth();
    SheetColumn column(17);
    column.add(*m_chapterCountLabel, 20, 12);
    column.add(*m_detailView, 62, 12);
    // Placed inside the detail view's 62 points: the first line takes 12 to 30, the second starts
    // at 12 + 18 + 5 = 35 and ends at 53, leaving 9 below.
    m_chapterCountFromLabel->setFrame({ 5, 12, inner - 10, 18 });
    m_chapterCountToLabel->setFrame({ 5, 12 + 18 + 5, inner - 10, 18 });
    m_amounts.layOut(column, 0, 15);
    column.add(*m_purchaseButton, kButtonHeight, 15);
    // Two lines of 14-point CJK text.
    column.add(*m_explainLable, 42, 15);
    column.add(*m_closeButton, kButtonHeight);
}

// A reply that is no object, has no status or has one that does not read as 1 leaves the earlier
// offer and the labels as they were; only m_batchMsg changes.
void BatchPurchaseVCtrl::setBatchMsg(const Value& batchMsg)
{
    m_batchMsg = batchMsg;
    // A reply can come before the sheet is on screen. Asking for the view loads it, so the labels
    // exist when updateContent writes to them.
    if (!isViewLoaded())
        view();
    const Value* status = batchMsg.is_object() && batchMsg.contains("status") ? &batchMsg["status"] : nullptr;
    if (!status || integerValue(shownText(status).value_or("")) != 1)
        return;
    // Without "data" a null value is read in its place, and the result still becomes the current
    // offer.
    m_msg = BatchMsg::initMsgWithParams(batchMsg.contains("data") ? batchMsg["data"] : Value());
    // The balance after a purchase ("over") is as old as the offer.
    m_offerAsked = UserBalance::ask();
    updateContent(*m_msg);
}

void BatchPurchaseVCtrl::updateContent(const BatchMsg& msg)
{
    m_chapterCountLabel->setText("章节数量：" + shown(msg.total) + "章");
    // Span positions count characters, not UTF-8 bytes. The prefix is 5 characters long, so a
    // total of 50 gives a text of 8 and colours the last 3, "50章".
    m_chapterCountLabel->addSpan(
        { 5, length(m_chapterCountLabel->text()) - 5, orange(), std::nullopt, false });
    m_chapterCountFromLabel->setText("从 " + shown(msg.chapter));
    // Starts after the one-character prefix, which keeps the label's grey while the chapter turns
    // black.
    m_chapterCountFromLabel->addSpan(
        { 1, length(m_chapterCountFromLabel->text()) - 1, ui::Color::black(), std::nullopt, false });
    m_chapterCountToLabel->setText("到 " + shown(msg.latest_chapter));
    m_chapterCountToLabel->addSpan(
        { 1, length(m_chapterCountToLabel->text()) - 1, ui::Color::black(), std::nullopt, false });
    // The VIP price is passed on only for a VIP offer; the amounts an offer lacks show the missing
    // mark.
    if (msg.isVip)
        updateContentPayMoney(msg.currency.value_or(kMissing), msg.vipCurrency.value_or(kMissing),
            msg.money.value_or(kMissing));
    else
        updateContentPayMoney(msg.currency.value_or(kMissing), msg.money.value_or(kMissing));
    const std::int64_t f = shownLength(msg.isFree);
    const std::int64_t h = shownLength(msg.hasBuy);
    m_explainLable->setText("其中免费章节" + shown(msg.isFree) + "章，已购买章节" + shown(msg.hasBuy)
        + "章。\n免费章节及已购买章节不会重复扣费。");
    m_explainLable->addSpan({ 6, f, orange(), std::nullopt, false });
    // The second number follows 6 characters of prefix, the first number and 7 characters between
    // them, hence f + 13. With 1 free and 8 bought chapters, f is 1 and the 8 is coloured at
    // position 14. Rewording the sentence means recounting both offsets.
    m_explainLable->addSpan({ f + 13, h, orange(), std::nullopt, false });
}

void BatchPurchaseVCtrl::updateContentPayMoney(const std::string& price, const std::string& accountMoney)
{
    m_amounts.fill(*m_purchaseButton, price, accountMoney);
}

void BatchPurchaseVCtrl::updateContentPayMoney(
    const std::string& price, const std::string& vipPrice, const std::string& accountMoney)
{
    m_amounts.fill(*m_purchaseButton, price, vipPrice, accountMoney);
}

// The title is the only record of whether the tap buys or recharges, so whatever fills the button
// must use kBuyTitle exactly; any other title, or none, leads to the recharge.
void BatchPurchaseVCtrl::purchaseButtonClick()
{
    const std::string title = m_purchaseButton->titleForState(ui::ControlStateNormal).value_or("");
    if (title != kBuyTitle) {
        stats::countEvent("read_buy_batchrecharge");
        postEvent(PurchaseSheets::kBatchChargeEvent);
        return;
    }
    // A second tap during a running purchase would order the batch again; either handler below
    // clears the flag.
    if (m_buying)
        return;
    stats::countEvent("read_buy_batchbuy");
    auto chapter = chapters().currentChapterInfo();
    if (!chapter || !m_msg)
        return;
    // Set only after the checks above, since an early return has no handler to clear it and the
    // button would stay dead.
    m_buying = true;
    auto self = std::static_pointer_cast<BatchPurchaseVCtrl>(shared_from_this());
    std::weak_ptr<BatchPurchaseVCtrl> weak = self;
    // Copied because a recharge can bring a new offer into m_msg while the download runs; the
    // balance written at the end must belong to the offer that was bought.
    const BatchMsg msg = *m_msg;
    const UserBalance::Asked asked = m_offerAsked;
    // The success handler holds the sheet strongly, so the balance and weight are still updated if
    // it is closed meanwhile. The failure handler only resets the flag and needs no living sheet.
    ReadingDownloadManager::shareReaderContentManager().downloadBatchChapter(
        chapter, static_cast<long>(integerOf(msg.total)), msg.download,
        [self, chapter, msg, asked](const Value&) {
            self->m_buying = false;
            // An offer that named no balance after the purchase leaves the local one alone.
            if (msg.over)
                self->updateLocalMoney(*msg.over, asked);
            self->updatePtagWeightAfterBatchBuy(chapter);
            self->closeBatchaseVCtrl();
            postEvent(PurchaseSheets::kBatchBuyEvent);
        },
        [weak](const std::string&, const Value&) {
            if (auto self = weak.lock())
                self->m_buying = false;
        });
}

// Serves the cancel button and the end of a successful purchase alike.
void BatchPurchaseVCtrl::closeBatchaseVCtrl()
{
    stats::countEvent("read_buy_batchcancel");
    dismissSheet(*this, nullptr);
}

void BatchPurchaseVCtrl::updateLocalMoney(const Value& money, const UserBalance::Asked& asked)
{
    ReadingDownloadManager::shareReaderContentManager().updateLocalMoney(money, asked);
}

// Applies to online novels only; for other book types, or without a chapter or an offer, no weight
// changes.
void BatchPurchaseVCtrl::updatePtagWeightAfterBatchBuy(const std::shared_ptr<ChapterInfo>& chapter)
{
    if (!chapter || !m_msg || chapters().bookType() != BookType::OnlineNovel)
        return;
    auto book = RCBookInfoManager::getBookInfoByBookID(chapter->bookID());
    // Only chapters actually paid for count: 50 in all with 8 bought and 1 free make 41. The sum
    // is held at 0 or more before the cast, as a negative one would wrap to a huge unsigned count.
    const std::int64_t paid = integerOf(m_msg->total) - integerOf(m_msg->hasBuy) - integerOf(m_msg->isFree);
    PersonalityWeightManager::defaultManager().batchBuyWithBookID(chapter->bookID(),
        static_cast<std::uint32_t>(std::max<std::int64_t>(0, paid)), book ? book->ptag() : std::nullopt);
}

// Renews the offer for as many chapters as the one shown, or asks with 0 when no offer has been
// accepted yet.
void BatchPurchaseVCtrl::batchPurchaseVCtrlRechargeSucesss()
{
    auto chapter = chapters().currentChapterInfo();
    auto& downloads = ReadingDownloadManager::shareReaderContentManager();
    downloads.chapterPurchaseInfo(chapter, nullptr, true, nullptr);
    auto weak = weakSheet(*this);
    downloads.batchChapterInfo(
        chapter, static_cast<long>(m_msg ? integerOf(m_msg->total) : 0),
        [weak](const Value& reply) {
            // setBatchMsg touches views, so it runs on the main queue. The reply is captured by
            // value because the reference may be gone by then.
            foundation::Queue::main().async(
                weakCall(weak, [reply](BatchPurchaseVCtrl& self) { self.setBatchMsg(reply); }));
        },
        nullptr);
}
