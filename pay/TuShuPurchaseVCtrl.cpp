/*
 * Sells a whole book at one price, where PurchaseVCtrl sells chapters. setTushuChapterMsg takes
 * the book service's reply, works out price, VIP price and balance, and fills the lines and the
 * button title; buttonClick then acts on that title. m_buying is held from the start of a purchase
 * until its answer, so a second tap cannot order the book twice. After a recharge or login the
 * book's offer is requested again, shown here and also posted as a notification.
 */
#include "pay/TuShuPurchaseVCtrl.h"

#include "pay/PurchaseLook.h"
#include "pay/PurchaseVCtrl.h"

#include "account/DUVOApplication.h"
#include "app/APNotificationCenter.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SheetPresenter.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"

using foundation::Value;
using namespace purchaselook;

namespace {

double screenWidth() { return ui::Screen::main().bounds().width(); }

ChapterManager& chapters() { return ChapterManager::shareChapterManager(); }

// The open book's id: the current chapter's, else the book's when it is read as one text.
std::optional<std::string> openBookId()
{
    // With a current chapter its own id is the answer even when it is empty; the book's id is used
    // only when there is no chapter. Callers therefore have to handle a missing id.
    if (auto chapter = chapters().currentChapterInfo())
        return chapter->bookID();
    return chapters().bookId();
}

// Reads a flag that may come in several types. true, 2 and "1" hold; 0, "0", "" and "yes" do not,
// since a text counts by its leading digits. Null, arrays and objects are false.
bool truthy(const Value& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string())
        return integerValue(value.get<std::string>()) != 0;
    return false;
}

} // namespace

void TuShuPurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    initContentView();
    layoutContentViews();
    std::weak_ptr<TuShuPurchaseVCtrl> weak = std::static_pointer_cast<TuShuPurchaseVCtrl>(shared_from_this());
    for (const char* name :
        { PurchaseVCtrl::kRechargeFinishedNotification, PurchaseVCtrl::kLoginSuccessNotification }) {
        m_observations.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
            name, [weak](const foundation::Notification&) {
                // The notification may be posted from another thread, while the refresh starts by
                // showing the loading indicator, so it runs on the main queue and only if the
                // sheet still exists.
                foundation::Queue::main().async([weak] {
                    if (auto self = weak.lock())
                        self->purchaseVCtrlRechargeSucesss();
                });
            }));
    }
}

void TuShuPurchaseVCtrl::initContentView()
{
    auto root = view();
    m_chapterTitleLabel = std::make_shared<ui::Label>();
    m_chapterTitleLabel->setText(chapters().currentChapterName().value_or(""));
    m_chapterTitleLabel->setFont(ui::Font::boldSystemFont(20));
    m_chapterTitleLabel->setTextColor(ui::Color::rgb(51, 51, 51));
    m_chapterTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_chapterTitleLabel->setBackgroundColor(ui::Color::clear());
    root->addSubview(m_chapterTitleLabel);
    m_payMoneyLable = amountLabel("应付金额: ", ui::Color::black());
    root->addSubview(m_payMoneyLable);
    m_accountMoenyLable = amountLabel("账户余额: ", ui::Color::black());
    root->addSubview(m_accountMoenyLable);
    m_tipsLable = std::make_shared<ui::Label>();
    m_tipsLable->setText("购买后可阅读本书全部内容");
    m_tipsLable->setFont(ui::Font::systemFont(14));
    m_tipsLable->setTextColor(ui::Color::rgb(153, 153, 153));
    root->addSubview(m_tipsLable);

    std::weak_ptr<TuShuPurchaseVCtrl> weak = std::static_pointer_cast<TuShuPurchaseVCtrl>(shared_from_this());
    m_purchaseButton = purchaselook::purchaseButton();
    m_purchaseButton->addTarget(
        weak, [](TuShuPurchaseVCtrl& self) { self.buttonClick(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_purchaseButton);
    m_cancleButton = outlinedButton(kCancelTitle, ui::Font::boldSystemFont(15), cancelColor());
    m_cancleButton->addTarget(
        weak, [](TuShuPurchaseVCtrl& self) { self.close(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_cancleButton);
}

void TuShuPurchaseVCtrl::layoutContentViews()
{
    const double width = screenWidth();
    const double inner = width - 2 * kMargin;
    // The running y puts the note at 99, the purchase button at 131 and the cancel button at 193,
    // so the content ends at 237. The order of the steps is the order on screen.
    double y = 10;
    m_chapterTitleLabel->setFrame({ 0, y, width, 24 });
    y += 24 + 17;
    m_payMoneyLable->setFrame({ kMargin, y, inner, 18 });
    y += 18 + 4;
    m_accountMoenyLable->setFrame({ kMargin, y, inner, 18 });
    y += 18 + 8;
    m_tipsLable->setFrame({ kMargin, y, inner, 17 });
    y += 17 + 15;
    m_purchaseButton->setFrame({ kMargin, y, inner, kButtonHeight });
    y += kButtonHeight + 18;
    m_cancleButton->setFrame({ kMargin, y, inner, kButtonHeight });
}

void TuShuPurchaseVCtrl::setTushuChapterMsg(const Value& tushuChapterMsg)
{
    m_tushuChapterMsg = tushuChapterMsg;
    // The labels are created when the view loads, and the code below writes to them without a
    // test, so the view is loaded first if nobody has shown the sheet yet.
    if (!isViewLoaded())
        view();
    if (!tushuChapterMsg.is_object() || !tushuChapterMsg.contains("data")
        || !tushuChapterMsg["data"].is_object())
        return;
    const Value& data = tushuChapterMsg["data"];
    // Only the number 1 marks the book as bought; a text "1" does not. A bought book is priced "0"
    // whatever its currency field says.
    const bool bought
        = data.contains("has_buy") && data["has_buy"].is_number() && data["has_buy"].get<double>() == 1;
    const std::string price = bought ? "0" : amountForKey(data, "currency");
    // The balance comes from the signed-in user and not from the reply, so it is as fresh as the
    // user object. Without a user it is 0.
    auto user = DUVOApplication::sharedApplication().user();
    const std::string balance = std::to_string(user ? user->currency_total : 0);
    m_chapterTitleLabel->setText(amountForKey(data, "title"));
    const bool vip = data.contains("isVip") && truthy(data["isVip"]);
    // A price of zero takes the plain line even for a VIP, as there is nothing to strike through.
    // With has_buy 1 and currency 500 the price is "0" and the VIP branch is skipped; a missing
    // price reads as 0 too.
    if (!vip || integerValue(price) == 0) {
        updateContentPayMoney(price, balance);
    } else if (data.contains("currencyVip") && !data["currencyVip"].is_null()) {
        // A VIP reply with a price but no VIP price leaves the amounts and the button title as
        // they were; only the heading has changed by then.
        updateContentPayMoney(price, amountForKey(data, "currencyVip"), balance);
    }
}

void TuShuPurchaseVCtrl::updateContentPayMoney(const std::string& price, const std::string& accountMoney)
{
    fillAmounts(*m_payMoneyLable, *m_accountMoenyLable, *m_purchaseButton, price, accountMoney);
}

void TuShuPurchaseVCtrl::updateContentPayMoney(
    const std::string& price, const std::string& vipPrice, const std::string& accountMoney)
{
    fillVipAmounts(*m_payMoneyLable, *m_accountMoenyLable, *m_purchaseButton, price, vipPrice, accountMoney);
}

void TuShuPurchaseVCtrl::buttonClick()
{
    const std::string title = m_purchaseButton->titleForState(ui::ControlStateNormal).value_or("");
    // Recharging is tested before m_buying, so a purchase still under way does not block it. The
    // sheet closes at once, after the event has told the reading screen.
    if (title == kRechargeTitle) {
        sendEvent("read_buy_booksrecharge");
        postEvent(PurchaseSheets::kChargeEvent);
        close();
        return;
    }
    if (title != kBuyTitle || m_buying)
        return;
    // The id is checked before m_buying is set. Returning after that point would leave the flag on
    // and the button dead.
    auto bookId = openBookId();
    if (!bookId)
        return;
    sendEvent("read_buy_books");
    m_buying = true;
    std::weak_ptr<TuShuPurchaseVCtrl> weak = std::static_pointer_cast<TuShuPurchaseVCtrl>(shared_from_this());
    ReadingDownloadManager::shareReaderContentManager().purchaseTushuWithBookID(
        *bookId,
        [weak](const Value&) {
            // The event goes out whether or not the sheet still exists, because the book is bought
            // either way; only the flag and the closing need the sheet.
            postEvent(PurchaseSheets::kBuyEvent);
            if (auto self = weak.lock()) {
                self->m_buying = false;
                self->close();
            }
        },
        [weak](const std::string&, const Value&) {
            // A failed purchase releases the button but leaves the sheet open, so the reader can
            // try again.
            if (auto self = weak.lock())
                self->m_buying = false;
        });
}

void TuShuPurchaseVCtrl::close() { closeCompletion(nullptr); }

void TuShuPurchaseVCtrl::closeCompletion(std::function<void()> completion)
{
    // If dismiss answers false, a completion that was given is run directly. close gives none, and
    // calling an empty std::function would throw.
    if (!ui::SheetPresenter::dismiss(*this, true, completion) && completion)
        completion();
}

void TuShuPurchaseVCtrl::purchaseVCtrlRechargeSucesss()
{
    // Without a book id there is nothing to request. This is settled before the loading indicator
    // appears, since only a response hides it again.
    auto bookId = openBookId();
    if (!bookId)
        return;
    APNotificationCenter::showLoading();
    std::weak_ptr<TuShuPurchaseVCtrl> weak = std::static_pointer_cast<TuShuPurchaseVCtrl>(shared_from_this());
    auto chapter = chapters().currentChapterInfo();
    // Taken when the request starts, so the notification below names the chapter that was open
    // then, even if the reader has moved on. It is empty for a book without a current chapter.
    std::string chapterId = chapter ? chapter->chapterID().value_or("") : "";
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::getBookInfoWithBookID(*bookId, 1),
        [weak, chapterId](std::shared_ptr<DUVOResponse> response) {
            // Hidden before the reply is judged, so a refused or empty reply does not leave the
            // indicator on screen.
            APNotificationCenter::hideLoading();
            if (response->retCode() != 1 || !response->objectData())
                return;
            Value reply = *response->objectData();
            // The reply is copied into the block, which may run after this callback has ended.
            foundation::Queue::main().async([weak, reply] {
                if (auto self = weak.lock())
                    self->setTushuChapterMsg(reply);
            });
            // Posted directly and not from the queued block, so it does not wait for the sheet's
            // own update and goes out even when the sheet is gone. Observers must not count on the
            // sheet showing the new amounts yet.
            foundation::NotificationCenter::defaultCenter().post(
                ReadingDownloadManager::kShowPurchaseNotification, nullptr,
                Value { { ReadingDownloadManager::kChapterIdKey, chapterId },
                    { ReadingDownloadManager::kTuShuChapterMsgKey, reply } });
        });
}
