/*
 * Builds the whole-book purchase sheet, fills it from a book information reply and acts on its one
 * main button. The reply sets the price and balance lines, and the button's title then decides
 * whether a tap recharges or buys. A finished recharge or a login fetches the information again,
 * which refills the sheet and is also posted for the reading screen. Replies hold the sheet
 * weakly, so it may be closed while a request is running.
 */
#include "purchases/TuShuPurchaseVCtrl.h"

#include "purchases/PurchaseLook.h"
#include "purchases/SheetActions.h"
#include "purchases/SheetColumn.h"

#include "account/DUVOApplication.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/SharedManagers.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/LoadingIndicator.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

using foundation::Value;
using namespace purchaselook;

namespace {

// The open book's id: the current chapter's, else the book's when it is read as one text.
std::optional<std::string> openBookId()
{
    // A chapter record settles the answer even when it carries no book id; the manager's own id is
    // used only without a record.
    if (auto chapter = chapters().currentChapterInfo())
        return chapter->bookID();
    return chapters().bookId();
}

} // namespace

void TuShuPurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    // The views must exist before the layout, which dereferences each of them.
    initContentView();
    layoutContentViews();
    m_observations
        = observeRecharge(weakCall(weakSheet(*this), &TuShuPurchaseVCtrl::purchaseVCtrlRechargeSucesss));
}

void TuShuPurchaseVCtrl::initContentView()
{
    auto root = view();
    m_chapterTitleLabel = titleLabel(chapters().currentChapterName().value_or(""));
    root->addSubview(m_chapterTitleLabel);
    m_amounts = AmountLines::add(*root, "应付金额: ", "账户余额: ", ui::Color::black());
    m_tipsLable = noteLabel("购买后可阅读本书全部内容", noteGrey());
    root->addSubview(m_tipsLable);

    m_purchaseButton = purchaselook::purchaseButton();
    m_purchaseButton->addTarget(
        weakSheet(*this), &TuShuPurchaseVCtrl::buttonClick, ui::ControlEventTouchUpInside);
    root->addSubview(m_purchaseButton);
    m_cancleButton = outlinedCancelButton();
    m_cancleButton->addTarget(weakSheet(*this), &TuShuPurchaseVCtrl::close, ui::ControlEventTouchUpInside);
    root->addSubview(m_cancleButton);
}

void TuShuPurchaseVCtrl::layoutContentViews()
{
    SheetColumn column(10);
    // The title starts at 10 and is 24 tall with a gap of 17, so the amount lines start at 51.
    column.addAcross(*m_chapterTitleLabel, 24, 17);
    m_amounts.layOut(column, 4, 8);
    column.add(*m_tipsLable, 17, 15);
    column.add(*m_purchaseButton, kButtonHeight, 18);
    column.add(*m_cancleButton, kButtonHeight);
}

void TuShuPurchaseVCtrl::setTushuChapterMsg(const Value& tushuChapterMsg)
{
    m_tushuChapterMsg = tushuChapterMsg;
    // Asking for the view loads it, which creates the labels and the button filled below. Without
    // this, a message set before the sheet is shown would meet null pointers.
    if (!isViewLoaded())
        view();
    // A message without a data object is still kept, but the lines on the sheet stay as they were.
    if (!tushuChapterMsg.is_object() || !tushuChapterMsg.contains("data")
        || !tushuChapterMsg["data"].is_object())
        return;
    const Value& data = tushuChapterMsg["data"];
    // Only a numeric 1 counts as bought; the string "1" does not. A bought book is priced "0",
    // which also rules out the VIP line below.
    const bool bought
        = data.contains("has_buy") && data["has_buy"].is_number() && data["has_buy"].get<double>() == 1;
    const std::string price = bought ? "0" : amountForKey(data, "currency");
    auto user = DUVOApplication::sharedApplication().user();
    const std::string balance = std::to_string(user ? user->currency_total : 0);
    m_chapterTitleLabel->setText(shownText(foundation::ValueReading::member(data, "title")).value_or(""));
    const bool vip = data.contains("isVip") && foundation::ValueReading::boolValue(data["isVip"]);
    // A free book has nothing to reduce, so even a VIP user gets the plain two-line form.
    if (!vip || amountValue(price) == 0) {
        updateContentPayMoney(price, balance);
    } else if (data.contains("currencyVip") && !data["currencyVip"].is_null()) {
        updateContentPayMoney(price, amountForKey(data, "currencyVip"), balance);
    }
}

void TuShuPurchaseVCtrl::updateContentPayMoney(const std::string& price, const std::string& accountMoney)
{
    m_amounts.fill(*m_purchaseButton, price, accountMoney);
}

void TuShuPurchaseVCtrl::updateContentPayMoney(
    const std::string& price, const std::string& vipPrice, const std::string& accountMoney)
{
    m_amounts.fill(*m_purchaseButton, price, vipPrice, accountMoney);
}

void TuShuPurchaseVCtrl::buttonClick()
{
    // The title doubles as the button's state, so a tap does what the button says. Changing the
    // wording anywhere but in the shared constants would make the tap do nothing.
    const std::string title = m_purchaseButton->titleForState(ui::ControlStateNormal).value_or("");
    if (title == kRechargeTitle) {
        stats::countEvent("read_buy_booksrecharge");
        postEvent(PurchaseSheets::kChargeEvent);
        close();
        return;
    }
    // Further taps are ignored until the running purchase has succeeded or failed.
    if (title != kBuyTitle || m_buying)
        return;
    auto bookId = openBookId();
    if (!bookId)
        return;
    stats::countEvent("read_buy_books");
    m_buying = true;
    auto weak = weakSheet(*this);
    ReadingDownloadManager::shareReaderContentManager().purchaseTushuWithBookID(
        *bookId,
        [weak](const Value&) {
            // Posted before the sheet is looked up, so the purchase is announced even if the user
            // has closed the sheet meanwhile.
            postEvent(PurchaseSheets::kBuyEvent);
            if (auto self = weak.lock()) {
                self->m_buying = false;
                self->close();
            }
        },
        [weak](const std::string&, const Value&) {
            // The sheet stays open after a failure, and clearing the mark lets the user tap again.
            if (auto self = weak.lock())
                self->m_buying = false;
        });
}

void TuShuPurchaseVCtrl::close() { closeCompletion(nullptr); }

void TuShuPurchaseVCtrl::closeCompletion(std::function<void()> completion)
{
    dismissSheet(*this, std::move(completion));
}

void TuShuPurchaseVCtrl::purchaseVCtrlRechargeSucesss()
{
    auto bookId = openBookId();
    if (!bookId)
        return;
    auto loading = LoadingIndicator::show();
    auto weak = weakSheet(*this);
    auto chapter = chapters().currentChapterInfo();
    // Read before the request starts, so the notification names the chapter that was open then,
    // even if the reader moves on while waiting.
    std::string chapterId = chapter ? chapter->chapterID().value_or("") : "";
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::getBookInfoWithBookID(*bookId, 1),
        [weak, chapterId, loading](std::shared_ptr<DUVOResponse> response) {
            // Ended before the reply is checked, so a refused or empty reply does not leave the
            // indicator on the screen.
            loading->end();
            if (response->retCode() != 1 || !response->objectData())
                return;
            Value reply = *response->objectData();
            foundation::Queue::main().async(
                weakCall(weak, [reply](TuShuPurchaseVCtrl& self) { self.setTushuChapterMsg(reply); }));
            // Does not depend on the sheet: the reply is posted even when the weak call above
            // finds it gone.
            foundation::NotificationCenter::defaultCenter().post(
                ReadingDownloadManager::kShowPurchaseNotification, nullptr,
                Value { { ReadingDownloadManager::kChapterIdKey, chapterId },
                    { ReadingDownloadManager::kTuShuChapterMsgKey, reply } });
        });
}
