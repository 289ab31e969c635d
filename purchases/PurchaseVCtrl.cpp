/*
 * Builds the chapter sheet's views once, at load, and from then on only refills the amounts and
 * the toggle through setChapterMsg. An offer reaches that method from outside and again after a
 * recharge, when the sheet fetches the price anew. Five of the buttons share buttonClick, which
 * tells them apart by tag and then by title. The automatic purchase flag lives in the book's
 * record, and the toggle is a view of it that is read back at each fill. Answers that come later
 * go through a weak reference, so they can outlive the sheet.
 */
#include "purchases/PurchaseVCtrl.h"

#include "purchases/PurchaseLook.h"
#include "purchases/SheetActions.h"
#include "purchases/SheetColumn.h"

#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Image.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/SharedManagers.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/LoadingIndicator.h"
#include "stats/CountedEvent.h"

using foundation::Value;
using namespace purchaselook;

namespace {

const char* const kAutoBuyTips = "下次自动购买 在我的设置中可取消自动购买";

} // namespace

// The views must exist before they are laid out, and both steps come before the observers, whose
// handlers use those views.
void PurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    initContentView();
    layoutContentViews();
    // This assignment replaces the whole list, so it has to come before the push_back that adds
    // the bookshelf observer. The member keeps the observations for as long as the sheet lives.
    m_observations
        = observeRecharge(weakCall(weakSheet(*this), &PurchaseVCtrl::purchaseVCtrlRechargeSucesss));
    // Posted on the store's writer queue.
    m_observations.push_back(observeOnMain(RCBookInfoManager::kAddNewBookSuccessedNotification,
        weakCall(weakSheet(*this), &PurchaseVCtrl::autoAddBookShelfSuccess)));
}

void PurchaseVCtrl::initContentView()
{
    auto root = view();
    // The title is read once, here. A later setChapterMsg changes the amounts but leaves this
    // label as it is.
    m_chapterTitleLabel = titleLabel(chapters().currentChapterName().value_or(""));
    root->addSubview(m_chapterTitleLabel);
    m_amounts = AmountLines::add(*root, "应付金额: ", "账户余额: ", ui::Color::black());

    m_autoBuyButton = ui::Button::make();
    m_autoBuyButton->setBackgroundImage(
        ui::Image::named("autopurchase_not_selected_normal"), ui::ControlStateNormal);
    m_autoBuyButton->setBackgroundImage(
        ui::Image::named("autopurchase_selected_normal"), ui::ControlStateSelected);
    m_autoBuyButton->setBackgroundImage(
        ui::Image::named("autopurchase_not_selected_highlight"), ui::ControlStateHighlighted);
    m_autoBuyButton->addAction(
        buttonAction(*this, &PurchaseVCtrl::autoPurchaseButtonTapped), ui::ControlEventTouchUpInside);
    root->addSubview(m_autoBuyButton);

    m_autoBuyTipsLable = textLabel(kAutoBuyTips, 12, noteGrey());
    ui::Font georgia = ui::Font::systemFont(14);
    georgia.family = "Georgia";
    // The span covers the first six characters, 下次自动购买, in black Georgia, while the rest stays
    // grey. Rewording kAutoBuyTips means adjusting the 6 as well.
    m_autoBuyTipsLable->addSpan({ 0, 6, ui::Color::black(), georgia, false });
    root->addSubview(m_autoBuyTipsLable);

    m_purchaseButton = purchaselook::purchaseButton();
    m_purchaseButton->addAction(
        buttonAction(*this, &PurchaseVCtrl::buttonClick), ui::ControlEventTouchUpInside);
    root->addSubview(m_purchaseButton);

    initChaptersBuyButton();

    m_tipsLable = noteLabel("付费章节购买后可离线阅读", noteGrey());
    root->addSubview(m_tipsLable);

    m_cancleButton = outlinedCancelButton();
    m_cancleButton->addTarget(weakSheet(*this), &PurchaseVCtrl::close, ui::ControlEventTouchUpInside);
    root->addSubview(m_cancleButton);
}

void PurchaseVCtrl::initChaptersBuyButton()
{
    // The buttons are tagged from kFirstBatchTag on, and buttonClick turns the tag back into an
    // index, so the two must agree on the starting number.
    auto counts = countButtons(kFirstBatchTag, buttonAction(*this, &PurchaseVCtrl::buttonClick));
    m_bulkBuyingBackgroundView = counts.grid;
    m_batchButtons = std::move(counts.buttons);
    view()->addSubview(m_bulkBuyingBackgroundView);
}

// The order of the calls is the order on screen, since the column hands out positions from top to
// bottom. The toggle is framed by hand at the current y and does not advance the column, so the
// tips added next land on the same row, indented by 28: 20 for the toggle and 8 for the gap.
void PurchaseVCtrl::layoutContentViews()
{
    SheetColumn column(10);
    column.addAcross(*m_chapterTitleLabel, 24, 17);
    m_amounts.layOut(column, 4, 13);
    // The toggle with its explanation beside it.
    m_autoBuyButton->setFrame({ kMargin, column.y(), 20, 20 });
    column.add(*m_autoBuyTipsLable, 20, 15, 20 + 8);
    column.add(*m_purchaseButton, kButtonHeight, 20);
    column.add(*m_bulkBuyingBackgroundView, kCountGridHeight, 8);
    column.add(*m_tipsLable, 17, 18);
    column.add(*m_cancleButton, kButtonHeight);
}

void PurchaseVCtrl::setChapterMsg(const Value& chapterMsg)
{
    m_chapterMsg = chapterMsg;
    // Asking for the view loads it and runs viewDidLoad. Without this, an offer set before the
    // sheet is shown would reach labels and buttons that are still null.
    if (!isViewLoaded())
        view();
    const std::string balance = amountForKey(chapterMsg, "currency");
    const std::string price = amountForKey(chapterMsg, "price");
    const Value* vip = foundation::ValueReading::member(chapterMsg, "is_vip");
    const bool isVip = vip && foundation::ValueReading::boolValue(*vip);
    if (isVip) {
        // A VIP offer with a missing or null VIP price leaves the amounts and the toggle as they
        // were, though the offer itself has already been kept.
        if (!chapterMsg.contains("vip_price") || chapterMsg["vip_price"].is_null())
            return;
        updateContentPayMoney(price, amountForKey(chapterMsg, "vip_price"), balance);
        return;
    }
    updateContentPayMoney(price, balance);
}

void PurchaseVCtrl::updateContentPayMoney(const std::string& price, const std::string& accountMoney)
{
    m_amounts.fill(*m_purchaseButton, price, accountMoney);
    // Read from the record at every fill, so a refreshed sheet shows the stored flag and not just
    // the last tap.
    m_autoBuyButton->setSelected(
        RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(chapters().bookId()) != 0);
}

void PurchaseVCtrl::updateContentPayMoney(
    const std::string& price, const std::string& vipPrice, const std::string& accountMoney)
{
    m_amounts.fill(*m_purchaseButton, price, vipPrice, accountMoney);
    m_autoBuyButton->setSelected(
        RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(chapters().bookId()) != 0);
}

void PurchaseVCtrl::buttonClick(ui::Button& sender)
{
    const int tag = sender.tag();
    // The tags 1001 to 1004 belong to the batch buttons. Tag 1003, for example, picks
    // kChapterCounts[2], and that count goes into both the statistics name and the request.
    if (tag >= kFirstBatchTag && tag < kFirstBatchTag + 4) {
        const long count = kChapterCounts[tag - kFirstBatchTag];
        stats::countEvent("read_buy_next" + std::to_string(count));
        askForBatchOffer(*this, count);
        return;
    }
    // The purchase button's title doubles as its state: the same button buys or recharges
    // depending on which text it carries. A title that equals neither constant does nothing, so
    // whatever sets it must use these same constants.
    const std::string title = sender.titleForState(ui::ControlStateNormal).value_or("");
    if (title == kBuyTitle) {
        stats::countEvent("read_buy_buy");
        ReadingDownloadManager::shareReaderContentManager().downloadChapterContent(
            chapters().currentChapterInfo(),
            [weak = weakSheet(*this)](const Value&) {
                // Posted before the weak check, so the purchase is announced even if the sheet has
                // gone by the time the download succeeds.
                postEvent(PurchaseSheets::kBuyEvent);
                if (auto self = weak.lock())
                    self->close();
            },
            nullptr);
    } else if (title == kRechargeTitle) {
        stats::countEvent("read_buy_recharge");
        // The sheet is not closed here. It stays to hear the recharge notification and refresh its
        // price and balance.
        postEvent(PurchaseSheets::kChargeEvent);
    }
}

void PurchaseVCtrl::close()
{
    stats::countEvent("read_buy_cancel");
    closeCompletion(nullptr);
}

void PurchaseVCtrl::closeCompletion(std::function<void()> completion)
{
    dismissSheet(*this, std::move(completion));
}

void PurchaseVCtrl::autoPurchaseButtonTapped(ui::Button& sender)
{
    // The button flips first, and its new state is what gets written to the record.
    sender.setSelected(!sender.isSelected());
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(
        chapters().bookId(), sender.isSelected(), nullptr);
}

void PurchaseVCtrl::autoAddBookShelfSuccess()
{
    // A book put on the shelf after the toggle was switched on gets the flag too.
    if (m_autoBuyButton && m_autoBuyButton->isSelected())
        RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(chapters().bookId(), true, nullptr);
}

// Runs when a recharge is reported: the chapter's offer is requested again, and the reply takes
// the same path as the first one, through setChapterMsg.
void PurchaseVCtrl::purchaseVCtrlRechargeSucesss()
{
    auto loading = LoadingIndicator::show();
    ReadingDownloadManager::shareReaderContentManager().chapterPurchaseInfo(
        chapters().currentChapterInfo(),
        [weak = weakSheet(*this), loading](const Value& reply) {
            // The reply is copied into the block because it is used after this callback returns,
            // and the views are touched on the main queue. The indicator ends before the sheet is
            // looked up, so it goes away even when the sheet was closed meanwhile.
            foundation::Queue::main().async([weak, reply, loading] {
                loading->end();
                if (auto self = weak.lock())
                    self->setChapterMsg(reply);
            });
        },
        true,
        // The loading indicator must not stay on a failed refresh.
        [loading](const std::string&, const Value&) { loading->end(); });
}
