/*
 * Asks how many of the coming chapters to download and passes the answer to the reading screen.
 * viewDidLoad builds the labels and four tagged buttons; a tap turns the tag back into a row of
 * kCounts, picks the chapter to start from and asks ReadingDownloadManager for the batch. The
 * reply is not shown here: the sheet is closed first, and the count and reply then go out together
 * as an event. The controller must already be owned by a shared_ptr when its view loads, because
 * viewDidLoad calls shared_from_this.
 */
#include "pay/OffLinePurchaseVCtrl.h"

#include "pay/PurchaseLook.h"

#include "bookdata/ChapterInfo.h"
#include "bookdata/RCBookManager.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SheetPresenter.h"
#include "reader/ChapterManager.h"
#include "reader/PurchaseSheets.h"
#include "reader/ReadingDownloadManager.h"

using foundation::Value;
using namespace purchaselook;

namespace {

struct CountChoice {
    const char* title;
    long count;
    const char* event;
};
// A row's position is also its button's tag offset, so the order here fixes the order on screen.
// The building loop and the range check in chapterCountTapped both use the literal 4 and must
// follow if rows are added or removed.
const CountChoice kCounts[]
    = { { "后10章", 10, "read_buy_downnext10" }, { "后50章", 50, "read_buy_downnext50" },
          { "后100章", 100, "read_buy_downnext100" }, { "后200章", 200, "read_buy_downnext200" } };

} // namespace

void OffLinePurchaseVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::white(1));
    const double width = ui::Screen::main().bounds().width();
    const double inner = width - 2 * kMargin;

    m_lable = std::make_shared<ui::Label>();
    m_lable->setText("请选择您要离线下载的章节数量");
    m_lable->setFont(ui::Font::systemFont(14));
    m_lable->setTextColor(ui::Color::rgb(51, 51, 51));
    root->addSubview(m_lable);

    // The buttons are held by this controller, so they get a weak pointer; a strong one kept in
    // them would form a cycle.
    std::weak_ptr<OffLinePurchaseVCtrl> weak
        = std::static_pointer_cast<OffLinePurchaseVCtrl>(shared_from_this());
    m_bulkBuyingBackgroundView = std::make_shared<ui::View>();
    m_bulkBuyingBackgroundView->setBackgroundColor(ui::Color::clear());
    root->addSubview(m_bulkBuyingBackgroundView);
    const double buttonWidth = (width - 50) / 2;
    for (int i = 0; i < 4; ++i) {
        auto button = outlinedButton(kCounts[i].title, ui::Font::systemFont(14), ui::Color::black());
        button->setTag(kFirstCountTag + i);
        // Two columns, rows 60 apart. On a 320 wide screen a button is 135 wide, and i = 3 lands
        // at x 152, y 60. The lower row ends at 60 + 44 = 104, the height given to the background
        // view below.
        button->setFrame({ (i % 2) * (buttonWidth + kMargin), (i / 2) * 60.0, buttonWidth, kButtonHeight });
        button->addTarget(
            weak,
            [](OffLinePurchaseVCtrl& self, ui::Control& sender) {
                self.chapterCountTapped(static_cast<ui::Button&>(sender));
            },
            ui::ControlEventTouchUpInside);
        m_bulkBuyingBackgroundView->addSubview(button);
        m_countButtons.push_back(button);
    }

    m_warningLable = std::make_shared<ui::Label>();
    m_warningLable->setText("付费章节购买后可离线阅读:");
    m_warningLable->setFont(ui::Font::systemFont(14));
    m_warningLable->setTextColor(ui::Color::rgb(153, 153, 153));
    root->addSubview(m_warningLable);

    m_cancelButton = outlinedButton(kCancelTitle, ui::Font::boldSystemFont(15), cancelColor());
    m_cancelButton->addTarget(
        weak, [](OffLinePurchaseVCtrl& self) { self.closeBatchaseVCtrl(); }, ui::ControlEventTouchUpInside);
    root->addSubview(m_cancelButton);

    double y = 17;
    m_lable->setFrame({ kMargin, y, inner, 17 });
    y += 17 + 15;
    m_bulkBuyingBackgroundView->setFrame({ kMargin, y, inner, 104 });
    y += 104 + 8;
    m_warningLable->setFrame({ kMargin, y, inner, 17 });
    y += 17 + 18;
    m_cancelButton->setFrame({ kMargin, y, inner, kButtonHeight });
}

void OffLinePurchaseVCtrl::chapterCountTapped(ui::Button& sender)
{
    long count = 0;
    const int index = sender.tag() - kFirstCountTag;
    if (index >= 0 && index < 4) {
        count = kCounts[index].count;
        sendEvent(kCounts[index].event);
    }
    auto& chapters = ChapterManager::shareChapterManager();
    auto start = chapters.currentChapterInfo();
    // Without a chapter (a local text file) there is nothing to offer.
    if (!start)
        return;
    // A current chapter whose text is already stored is skipped in favour of the next one. At the
    // last chapter there is no next, and the batch starts from the current one after all.
    if (RCBookManager::defaultManager().isExistBookTextWithBookID(
            start->bookID().value_or(""), start->chapterID().value_or(""))) {
        if (auto next = chapters.nextChapterInfo())
            start = next;
    }
    std::weak_ptr<OffLinePurchaseVCtrl> weak
        = std::static_pointer_cast<OffLinePurchaseVCtrl>(shared_from_this());
    ReadingDownloadManager::shareReaderContentManager().batchChapterInfo(
        start, count,
        [weak, count](const Value& reply) {
            auto self = weak.lock();
            if (!self)
                return;
            // The completion may run after this callback has returned, so it holds its own copy of
            // the reply instead of the reference.
            self->closeCompletion([count, reply] {
                postEvent(PurchaseSheets::kBatchDowloadEvent,
                    Value { { PurchaseSheets::kCountKey, count }, { PurchaseSheets::kDictKey, reply } });
            });
        },
        nullptr);
}

void OffLinePurchaseVCtrl::closeBatchaseVCtrl() { closeCompletion(nullptr); }

void OffLinePurchaseVCtrl::closeCompletion(std::function<void()> completion)
{
    sendEvent("read_buy_downcancel");
    // When dismiss answers false the completion is run here, so the event does not depend on the
    // sheet being presented. The second test is needed because calling an empty std::function
    // throws.
    if (!ui::SheetPresenter::dismiss(*this, true, completion) && completion)
        completion();
}
