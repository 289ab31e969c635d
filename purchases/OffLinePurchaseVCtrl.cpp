/*
 * Builds the panel and turns a tap into a chapter count: the buttons are tagged from
 * kFirstCountTag on, and a tag's offset indexes kChapterCounts. The count goes to askForBatchOffer
 * together with the panel itself. The cancel button ends in closeCompletion with no block to run,
 * so it shares the one path that counts a close and dismisses.
 */
#include "purchases/OffLinePurchaseVCtrl.h"

#include "purchases/PurchaseLook.h"
#include "purchases/SheetActions.h"
#include "purchases/SheetColumn.h"

#include "reader/ChapterManager.h"
#include "stats/CountedEvent.h"

using namespace purchaselook;

void OffLinePurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::white(1));

    m_lable = noteLabel("请选择您要离线下载的章节数量", titleGrey());
    root->addSubview(m_lable);
    auto counts
        = countButtons(kFirstCountTag, buttonAction(*this, &OffLinePurchaseVCtrl::chapterCountTapped));
    m_bulkBuyingBackgroundView = counts.grid;
    m_countButtons = std::move(counts.buttons);
    root->addSubview(m_bulkBuyingBackgroundView);
    m_warningLable = noteLabel("付费章节购买后可离线阅读:", noteGrey());
    root->addSubview(m_warningLable);
    m_cancelButton = outlinedCancelButton();
    m_cancelButton->addTarget(
        weakSheet(*this), &OffLinePurchaseVCtrl::closeBatchaseVCtrl, ui::ControlEventTouchUpInside);
    root->addSubview(m_cancelButton);

    // The order of the adds is the order down the panel; the last number is the gap below, which
    // the cancel button, being last, goes without.
    SheetColumn column(17);
    column.add(*m_lable, 17, 15);
    column.add(*m_bulkBuyingBackgroundView, kCountGridHeight, 8);
    column.add(*m_warningLable, 17, 18);
    column.add(*m_cancelButton, kButtonHeight);
}

void OffLinePurchaseVCtrl::chapterCountTapped(ui::Button& sender)
{
    long count = 0;
    // Tag 1003 gives index 2, so 100 chapters. A tag outside 1001 to 1004 leaves the count at 0
    // and counts no event.
    const int index = sender.tag() - kFirstCountTag;
    if (index >= 0 && index < 4) {
        count = kChapterCounts[index];
        // Counted before the chapter check below, so a tap that leads to no offer is counted too.
        stats::countEvent("read_buy_downnext" + std::to_string(count));
    }
    // Without a chapter (a local text file) there is nothing to offer.
    if (!ChapterManager::shareChapterManager().currentChapterInfo())
        return;
    askForBatchOffer(*this, count);
}

void OffLinePurchaseVCtrl::closeBatchaseVCtrl() { closeCompletion(nullptr); }

void OffLinePurchaseVCtrl::closeCompletion(std::function<void()> completion)
{
    stats::countEvent("read_buy_downcancel");
    dismissSheet(*this, std::move(completion));
}
