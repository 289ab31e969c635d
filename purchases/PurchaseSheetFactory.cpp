/*
 * Makes the purchase sheets and the recharge page for the reading screen, which reaches them
 * through the shared PurchaseSheets pointer that install sets. A sheet made for an offer is first
 * sized, which loads its view, and then given its message, so its setter runs on a view that
 * already exists.
 */
#include "purchases/PurchaseSheetFactory.h"

#include "purchases/PurchaseEntries.h"

#include "purchases/BatchPurchaseVCtrl.h"
#include "purchases/OffLinePurchaseVCtrl.h"
#include "purchases/PurchaseVCtrl.h"
#include "purchases/TuShuPurchaseVCtrl.h"

#include "account/DUVOApplication.h"
#include "platform/ui/Screen.h"
#include "reader/ReadingDownloadManager.h"

namespace {

constexpr double kSheetAlpha = 0.96;

// Loads the sheet's view and gives it the screen's width, its height and the sheets' alpha.
template <class Sheet> std::shared_ptr<Sheet> sized(double height)
{
    auto sheet = std::make_shared<Sheet>();
    auto view = sheet->view();
    view->setFrame({ 0, 0, ui::Screen::main().bounds().width(), height });
    view->setAlpha(kSheetAlpha);
    return sheet;
}

} // namespace

void PurchaseSheetFactory::install()
{
    // Static because setShared gets a bare pointer: the factory has to outlive this call.
    static PurchaseSheetFactory factory;
    PurchaseSheets::setShared(&factory);
    // A balance changed by a purchase is kept in the user's record.
    ReadingDownloadManager::setUserPersister([] { DUVOApplication::sharedApplication().persistentUser(); });
}

std::shared_ptr<ui::ViewController> PurchaseSheetFactory::makePurchaseSheet(
    const foundation::Value& chapterMsg)
{
    auto sheet = sized<PurchaseVCtrl>(kPurchaseHeight);
    sheet->setChapterMsg(chapterMsg);
    return sheet;
}

std::shared_ptr<ui::ViewController> PurchaseSheetFactory::makeTushuPurchaseSheet(
    const foundation::Value& tushuMsg)
{
    auto sheet = sized<TuShuPurchaseVCtrl>(kTushuPurchaseHeight);
    sheet->setTushuChapterMsg(tushuMsg);
    return sheet;
}

std::shared_ptr<ui::ViewController> PurchaseSheetFactory::makeBatchPurchaseSheet(
    const foundation::Value& batchMsg)
{
    auto sheet = sized<BatchPurchaseVCtrl>(kBatchPurchaseHeight);
    sheet->setBatchMsg(batchMsg);
    return sheet;
}

// Takes no message, since the panel's choices are the fixed chapter counts.
std::shared_ptr<ui::ViewController> PurchaseSheetFactory::makeOffLinePurchaseSheet()
{
    return sized<OffLinePurchaseVCtrl>(kOffLineHeight);
}

// Making the page already sets the recharge origin to the reader, so call this when the page is
// about to be presented; a page made and dropped still changes the origin. It is a full page in
// its own navigation controller and gets neither sheet height nor alpha.
std::shared_ptr<ui::ViewController> PurchaseSheetFactory::makeRechargePage()
{
    return PurchaseEntries::makePresentedRechargePage();
}
