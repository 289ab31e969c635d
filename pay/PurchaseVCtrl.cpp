/*
 * Sells the current chapter, or a batch of following ones, and keeps the offer on the sheet up to
 * date. An offer enters through setChapterMsg, which fills the price and balance lines and the
 * title of the main button; buttonClick later reads that title to tell buying from recharging.
 * Results go to the reading screen as events, not through a direct call. Notifications about
 * recharge and login fetch a new offer, which takes the same path through setChapterMsg. The
 * automatic purchase switch mirrors a flag kept by RCBookInfoManager for the open book.
 */
#include "pay/PurchaseVCtrl.h"

#include "pay/PurchaseLook.h"

#include "app/APNotificationCenter.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SheetPresenter.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"

using foundation::Value;
using namespace purchaselook;

namespace {

struct BatchChoice {
    const char* title;
    long count;
    const char* event;
};
// The index here equals the button's tag minus kFirstBatchTag. The literal 4 in
// initChaptersBuyButton and in buttonClick has to match the number of rows.
const BatchChoice kBatches[] = { { "后10章", 10, "read_buy_next10" }, { "后50章", 50, "read_buy_next50" },
    { "后100章", 100, "read_buy_next100" }, { "后200章", 200, "read_buy_next200" } };

const char* const kAutoBuyTips = "下次自动购买 在我的设置中可取消自动购买";

double screenWidth() { return ui::Screen::main().bounds().width(); }

ChapterManager& chapters() { return ChapterManager::shareChapterManager(); }

} // namespace

void PurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    // The views must exist before layoutContentViews runs, since it sets frames through the
    // members without testing them.
    initContentView();
    layoutContentViews();
    std::weak_ptr<PurchaseVCtrl> weak = std::static_pointer_cast<PurchaseVCtrl>(shared_from_this());
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const char* name : { kRechargeFinishedNotification, kLoginSuccessNotification }) {
        // Both names lead to the same refresh. The block captures only a weak pointer, so
        // observing does not keep a closed sheet alive.
        m_observations.push_back(center.addObserver(name, [weak](const foundation::Notification&) {
            // The refresh changes views, so it is moved to the main queue whichever thread posts.
            // The weak pointer is locked only there, and a sheet released while the block was
            // waiting is skipped.
            foundation::Queue::main().async([weak] {
                if (auto self = weak.lock())
                    self->purchaseVCtrlRechargeSucesss();
            });
        }));
    }
    // Posted on the store's writer queue.
    m_observations.push_back(center.addObserver(
        RCBookInfoManager::kAddNewBookSuccessedNotification, [weak](const foundation::Notification&) {
            foundation::Queue::main().async([weak] {
                if (auto self = weak.lock())
                    self->autoAddBookShelfSuccess();
            });
        }));
}

void PurchaseVCtrl::initContentView()
{
    auto root = view();
    m_chapterTitleLabel = std::make_shared<ui::Label>();
    m_chapterTitleLabel->setText(chapters().currentChapterName().value_or(""));
    m_chapterTitleLabel->setFont(ui::Font::boldSystemFont(20));
    m_chapterTitleLabel->setTextColor(titleGrey());
    m_chapterTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_chapterTitleLabel->setBackgroundColor(ui::Color::clear());
    root->addSubview(m_chapterTitleLabel);

    m_payMoneyLable = amountLabel("应付金额: ", ui::Color::black());
    root->addSubview(m_payMoneyLable);
    m_accountMoenyLable = amountLabel("账户余额: ", ui::Color::black());
    root->addSubview(m_accountMoenyLable);

    std::weak_ptr<PurchaseVCtrl> weak = std::static_pointer_cast<PurchaseVCtrl>(shared_from_this());
    m_autoBuyButton = ui::Button::make();
    m_autoBuyButton->setBackgroundImage(
        ui::Image::named("autopurchase_not_selected_normal"), ui::ControlStateNormal);
    m_autoBuyButton->setBackgroundImage(
        ui::Image::named("autopurchase_selected_normal"), ui::ControlStateSelected);
    m_autoBuyButton->setBackgroundImage(
        ui::Image::named("autopurchase_not_selected_highlight"), ui::ControlStateHighlighted);
    m_autoBuyButton->addTarget(
        weak,
        [](PurchaseVCtrl& self, ui::Control& sender) {
            self.autoPurchaseButtonTapped(static_cast<ui::Button&>(sender));
        },
        ui::ControlEventTouchUpInside);
    root->addSubview(m_autoBuyButton);

    m_autoBuyTipsLable = std::make_shared<ui::AttributedLabel>();
    m_autoBuyTipsLable->setFont(ui::Font::systemFont(12));
    m_autoBuyTipsLable->setTextColor(noteGrey());
    m_autoBuyTipsLable->setText(kAutoBuyTips);
    ui::Font georgia = ui::Font::systemFont(14);
    georgia.family = "Georgia";
    // The span covers the first six UTF-16 units, the words before the space in kAutoBuyTips. A
    // change to that text needs a new length here; counting UTF-8 bytes would give 18 and colour
    // too much.
    m_autoBuyTipsLable->addSpan({ 0, 6, ui::Color::black(), georgia, false });
    root->addSubview(m_autoBuyTipsLable);

    m_purchaseButton = purchaselook::purchaseButton();
    m_purchaseButton->addTarget(
        weak,
        [](PurchaseVCtrl& self, ui::Control& sender) { self.buttonClick(static_cast<ui::Button&>(sender)); },
        ui::ControlEventTouchUpInside);
    root->addSubview(m_purchaseButton);

    initChaptersBuyButton();

    m_tipsLable = std::make_shared<ui::Label>();
    m_tipsLable->setText("付费章节购买后可离线阅读");
    m_tipsLable->setFont(ui::Font::systemFont(14));
    m_tipsLable->setTextColor(noteGrey());
    root->addSubview(m_tipsLable);

    m_cancleButton = outlinedButton(kCancelTitle, ui::Font::boldSystemFont(15), cancelColor());
    m_cancleButton->addTarget(
        weak, [](PurchaseVCtrl& self) { self.close(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_cancleButton);
}

void PurchaseVCtrl::initChaptersBuyButton()
{
    m_bulkBuyingBackgroundView = std::make_shared<ui::View>();
    m_bulkBuyingBackgroundView->setBackgroundColor(ui::Color::clear());
    view()->addSubview(m_bulkBuyingBackgroundView);
    std::weak_ptr<PurchaseVCtrl> weak = std::static_pointer_cast<PurchaseVCtrl>(shared_from_this());
    const double width = (screenWidth() - 50) / 2;
    for (int i = 0; i < 4; ++i) {
        auto button = outlinedButton(kBatches[i].title, ui::Font::systemFont(14), ui::Color::black());
        button->setTag(kFirstBatchTag + i);
        // i % 2 gives the column and i / 2 the row: i = 2 starts the second row at x 0, y 60. The
        // second row's bottom edge, 60 + 44, is the 104 used in layoutContentViews.
        button->setFrame({ (i % 2) * (width + kMargin), (i / 2) * 60.0, width, kButtonHeight });
        button->addTarget(
            weak,
            [](PurchaseVCtrl& self, ui::Control& sender) {
                self.buttonClick(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        m_bulkBuyingBackgroundView->addSubview(button);
        m_batchButtons.push_back(button);
    }
}

void PurchaseVCtrl::layoutContentViews()
{
    const double width = screenWidth();
    const double inner = width - 2 * kMargin;
    // y runs down the sheet, each step adding a view's height and the gap below it. The purchase
    // button comes out at 139, the batch buttons at 203 and the cancel button at 350, ending at
    // 394. A changed height moves whatever follows it.
    double y = 10;
    m_chapterTitleLabel->setFrame({ 0, y, width, 24 });
    y += 24 + 17;
    m_payMoneyLable->setFrame({ kMargin, y, inner, 18 });
    y += 18 + 4;
    m_accountMoenyLable->setFrame({ kMargin, y, inner, 18 });
    y += 18 + 13;
    m_autoBuyButton->setFrame({ kMargin, y, 20, 20 });
    // The text starts 8 after the 20 wide switch, and its width is cut by the same 28, so its
    // right edge stays at the common margin.
    m_autoBuyTipsLable->setFrame({ kMargin + 20 + 8, y, inner - 28, 20 });
    y += 20 + 15;
    m_purchaseButton->setFrame({ kMargin, y, inner, kButtonHeight });
    y += kButtonHeight + 20;
    m_bulkBuyingBackgroundView->setFrame({ kMargin, y, inner, 104 });
    y += 104 + 8;
    m_tipsLable->setFrame({ kMargin, y, inner, 17 });
    y += 17 + 18;
    m_cancleButton->setFrame({ kMargin, y, inner, kButtonHeight });
}

void PurchaseVCtrl::setChapterMsg(const Value& chapterMsg)
{
    m_chapterMsg = chapterMsg;
    // An offer can arrive before the sheet was ever shown. Asking for the view loads it and
    // creates the labels and buttons that updateContentPayMoney dereferences.
    if (!isViewLoaded())
        view();
    const std::string balance = amountForKey(chapterMsg, "currency");
    const std::string price = amountForKey(chapterMsg, "price");
    const Value* vip
        = chapterMsg.is_object() && chapterMsg.contains("is_vip") ? &chapterMsg["is_vip"] : nullptr;
    // The flag is accepted as a boolean, a number or a text. true, 1 and "1" count as VIP; a
    // missing or null flag, 0, "0" and a text without leading digits do not.
    const bool isVip = vip && !vip->is_null()
        && (vip->is_boolean() ? vip->get<bool>() : integerValue(amountText(vip)) != 0);
    if (isVip) {
        // A VIP offer without a VIP price changes nothing on the sheet: the lines and the button
        // title stay as they were, rather than showing the normal price to a VIP reader.
        if (!chapterMsg.contains("vip_price") || chapterMsg["vip_price"].is_null())
            return;
        updateContentPayMoney(price, amountForKey(chapterMsg, "vip_price"), balance);
        return;
    }
    updateContentPayMoney(price, balance);
}

void PurchaseVCtrl::updateContentPayMoney(const std::string& price, const std::string& accountMoney)
{
    // This also sets the main button's title, and with it what the next tap on that button does.
    fillAmounts(*m_payMoneyLable, *m_accountMoenyLable, *m_purchaseButton, price, accountMoney);
    // The switch is read again from the store with each offer, so the stored flag of the open book
    // wins over what the button showed before.
    m_autoBuyButton->setSelected(
        RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(chapters().bookId()) != 0);
}

void PurchaseVCtrl::updateContentPayMoney(
    const std::string& price, const std::string& vipPrice, const std::string& accountMoney)
{
    fillVipAmounts(*m_payMoneyLable, *m_accountMoenyLable, *m_purchaseButton, price, vipPrice, accountMoney);
    m_autoBuyButton->setSelected(
        RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(chapters().bookId()) != 0);
}

// Serves the four batch buttons and the main button. A tag inside the batch range selects a row of
// kBatches and returns early; any other sender is judged by its title, so a button with neither
// known title does nothing.
void PurchaseVCtrl::buttonClick(ui::Button& sender)
{
    std::weak_ptr<PurchaseVCtrl> weak = std::static_pointer_cast<PurchaseVCtrl>(shared_from_this());
    auto& downloads = ReadingDownloadManager::shareReaderContentManager();
    const int tag = sender.tag();
    if (tag >= kFirstBatchTag && tag < kFirstBatchTag + 4) {
        const BatchChoice& choice = kBatches[tag - kFirstBatchTag];
        sendEvent(choice.event);
        auto start = chapters().currentChapterInfo();
        // If the current chapter's text is already on the device, the batch begins with the next
        // chapter. Without a next chapter it keeps the current one.
        if (start
            && RCBookManager::defaultManager().isExistBookTextWithBookID(
                start->bookID().value_or(""), start->chapterID().value_or(""))) {
            if (auto next = chapters().nextChapterInfo())
                start = next;
        }
        const long count = choice.count;
        downloads.batchChapterInfo(
            start, count,
            [weak, count](const Value& reply) {
                auto self = weak.lock();
                if (!self)
                    return;
                // The event is posted from the completion, so that the reading screen acts on the
                // batch once this sheet is out of the way. If the sheet is already gone when the
                // reply comes, no event is sent.
                self->closeCompletion([count, reply] {
                    postEvent(PurchaseSheets::kBatchDowloadEvent,
                        Value { { PurchaseSheets::kCountKey, count }, { PurchaseSheets::kDictKey, reply } });
                });
            },
            nullptr);
        return;
    }
    const std::string title = sender.titleForState(ui::ControlStateNormal).value_or("");
    // The title shown is the only record of whether the balance suffices. The comparison works
    // because the same constants name the button's two states, so the title must not be reworded
    // in one place alone.
    if (title == kBuyTitle) {
        sendEvent("read_buy_buy");
        downloads.downloadChapterContent(
            chapters().currentChapterInfo(),
            [weak](const Value&) {
                // Posted before the sheet is looked up: the purchase has gone through, and the
                // reading screen has to hear of it even if the sheet was released meanwhile.
                postEvent(PurchaseSheets::kBuyEvent);
                if (auto self = weak.lock())
                    self->close();
            },
            nullptr);
    } else if (title == kRechargeTitle) {
        sendEvent("read_buy_recharge");
        // The sheet is not closed here. When the recharge notification arrives, the observer from
        // viewDidLoad fetches the offer again and the amounts change in place.
        postEvent(PurchaseSheets::kChargeEvent);
    }
}

void PurchaseVCtrl::close()
{
    sendEvent("read_buy_cancel");
    closeCompletion(nullptr);
}

void PurchaseVCtrl::closeCompletion(std::function<void()> completion)
{
    // A false answer from dismiss means the completion has to be run here, or the batch event
    // would be lost. close passes a null completion, which must not be called.
    if (!ui::SheetPresenter::dismiss(*this, true, completion) && completion)
        completion();
}

void PurchaseVCtrl::autoPurchaseButtonTapped(ui::Button& sender)
{
    // The button is flipped first because the line below stores its new state; in the other order
    // the old value would be written back.
    sender.setSelected(!sender.isSelected());
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(
        chapters().bookId(), sender.isSelected(), nullptr);
}

// The notification's content is not looked at: whichever book was added, the flag is written for
// the open book. Only true is written, so a switch that is off leaves the store untouched.
void PurchaseVCtrl::autoAddBookShelfSuccess()
{
    // A book put on the shelf after the toggle was switched on gets the flag too.
    if (m_autoBuyButton && m_autoBuyButton->isSelected())
        RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(chapters().bookId(), true, nullptr);
}

void PurchaseVCtrl::purchaseVCtrlRechargeSucesss()
{
    APNotificationCenter::showLoading();
    std::weak_ptr<PurchaseVCtrl> weak = std::static_pointer_cast<PurchaseVCtrl>(shared_from_this());
    ReadingDownloadManager::shareReaderContentManager().chapterPurchaseInfo(
        chapters().currentChapterInfo(),
        [weak](const Value& reply) {
            foundation::Queue::main().async([weak, reply] {
                // The indicator is hidden before the sheet is looked up, so it also goes away when
                // the sheet was released during the request.
                APNotificationCenter::hideLoading();
                if (auto self = weak.lock())
                    self->setChapterMsg(reply);
            });
        },
        true,
        // The loading indicator must not stay on a failed refresh.
        [](const std::string&, const Value&) { APNotificationCenter::hideLoading(); });
}
