#include "bookdata/RCBookManager.h"
#include "purchases/BatchPurchaseVCtrl.h"
#include "purchases/OffLinePurchaseVCtrl.h"
#include "purchases/PurchaseLook.h"
#include "purchases/PurchaseVCtrl.h"
#include "purchases/TuShuPurchaseVCtrl.h"
#include "tests/purchases/PayFixture.h"

#include "platform/ui/SheetPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using foundation::Value;

namespace {

class PurchaseSheetsTest : public PayFixture {
protected:
    // The factory returns plain view controllers, and the tests need the concrete class to reach
    // labels and buttons. A wrong class is recorded as a failure and gives null.
    template <class Sheet> std::shared_ptr<Sheet> as(const std::shared_ptr<ui::ViewController>& sheet)
    {
        auto typed = std::dynamic_pointer_cast<Sheet>(sheet);
        EXPECT_TRUE(typed);
        return typed;
    }
    static std::string title(const ui::Button& button)
    {
        return button.titleForState(ui::ControlStateNormal).value_or("");
    }
};

TEST(PurchaseLookTest, amountLinesColourPricesAndChooseBuyOrRecharge)
{
    struct Case {
        const char* name;
        std::string price, vipPrice, balance;
        const char* buttonTitle;
    };
    // Equality is enough to buy: a price of 5 passes with 5 coins and fails with 4. With a VIP
    // price of 8 and a normal price of 10, a balance of 9 still buys, because the VIP price is the
    // one compared.
    const Case cases[] = {
        { "equal balance buys", "5", "", "5", "确认购买" },
        { "one coin short", "5", "", "4", "余额不足,前去充值" },
        { "vip price is compared", "10", "8", "9", "确认购买" },
        { "vip price short", "10", "8", "7", "余额不足,前去充值" },
        { "missing amounts buy", "", "", "", "确认购买" },
        { "a text counts by its leading digits", " 12abc", "", "11", "余额不足,前去充值" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::AttributedLabel pay, balance;
        auto button = purchaselook::purchaseButton();
        // An empty VIP price in the table selects the one-price form of the amount lines.
        if (c.vipPrice.empty())
            purchaselook::fillAmounts(pay, balance, *button, c.price, c.balance);
        else
            purchaselook::fillVipAmounts(pay, balance, *button, c.price, c.vipPrice, c.balance);
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal), c.buttonTitle);
        EXPECT_EQ(balance.text(), "账户余额：" + c.balance + " 阅读币");
        const auto orange = purchaselook::orange();
        // Positions count characters, not bytes. The label before the amount takes 0 to 4, so the
        // amount starts at 5; an empty balance has no digit there to be orange.
        if (!c.balance.empty()) {
            EXPECT_EQ(balance.colorAt(5), orange);
        }
        // The first position after the amount is the space before the unit, where the orange must
        // have ended. For a balance of "7" that is position 6.
        EXPECT_NE(balance.colorAt(static_cast<std::int64_t>(5 + c.balance.size())), orange);
        const auto p = static_cast<std::int64_t>(c.price.size());
        if (c.vipPrice.empty()) {
            EXPECT_EQ(pay.text(), "应付金额：" + c.price + " 阅读币");
            EXPECT_FALSE(pay.isStruckThroughAt(5));
            continue;
        }
        // With a price of "10" and a VIP price of "8", p is 2 and v is 1. Positions 5 to 10 are
        // the struck-through price and unit, 12 is the VIP price, 13 starts its unit, and 17 to 25
        // hold the bracketed note. The checks below test the edges of these runs.
        const auto v = static_cast<std::int64_t>(c.vipPrice.size());
        EXPECT_EQ(pay.text(), "应付金额：" + c.price + " 阅读币 " + c.vipPrice + "阅读币 (VIP会员专享)");
        // The normal price and its unit struck through in light grey, the VIP price and the note orange.
        EXPECT_TRUE(pay.isStruckThroughAt(5));
        EXPECT_TRUE(pay.isStruckThroughAt(p + 8));
        EXPECT_FALSE(pay.isStruckThroughAt(p + 9));
        EXPECT_EQ(pay.colorAt(5), ui::Color::lightGray());
        EXPECT_EQ(pay.colorAt(p + 10), orange);
        EXPECT_NE(pay.colorAt(p + 10 + v), orange);
        EXPECT_EQ(pay.colorAt(p + v + 14), orange);
        EXPECT_EQ(pay.colorAt(p + v + 22), orange);
    }
}

TEST_F(PurchaseSheetsTest, chapterSheetBuysTheChapterAndAnswersBuy)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    auto sheet = as<PurchaseVCtrl>(sheets().makePurchaseSheet(offerFor(chapter)));
    EXPECT_EQ(sheet->view()->frame().height(), PurchaseSheets::kPurchaseHeight);
    EXPECT_EQ(sheet->view()->alpha(), 0.96);
    EXPECT_EQ(sheet->chapterTitleLabel()->text(), "第六章 海图");
    EXPECT_EQ(sheet->payMoneyLable()->text(), "应付金额：5 阅读币");
    EXPECT_EQ(sheet->accountMoenyLable()->text(), "账户余额：100 阅读币");
    ASSERT_EQ(title(*sheet->purchaseButton()), "确认购买");

    // A double tap buys once.
    sheet->purchaseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // No turn of the run loop lies between the two taps, so the second arrives before the first
    // purchase can be answered.
    sheet->purchaseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !answers.posted.empty(); }));
    // A second answer already queued would be delivered here, which gives the single "Buy" below
    // its meaning.
    foundation::RunLoop::drain();
    EXPECT_EQ(events(), std::vector<std::string> { "Buy" });
    // The chapter costs 5 of the 100 coins; a second purchase would leave 90.
    EXPECT_EQ(balance(), 95);
    EXPECT_TRUE(RCBookManager::defaultManager().isExistBookTextWithBookID(kNovel, "3000106"));
    auto counted_ = counted.events();
    // Closing the sheet counts as "read_buy_cancel" even after a successful purchase, once and as
    // the last event.
    EXPECT_EQ(std::count(counted_.begin(), counted_.end(), "read_buy_cancel"), 1);
    EXPECT_EQ(counted_.back(), "read_buy_cancel");
}

TEST_F(PurchaseSheetsTest, chapterSheetWithTooFewCoinsAsksForARecharge)
{
    // One coin less than the price of 5, so the button offers a recharge instead of the purchase.
    setBalance(4);
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    auto sheet = as<PurchaseVCtrl>(sheets().makePurchaseSheet(offerFor(chapter)));
    ASSERT_EQ(title(*sheet->purchaseButton()), "余额不足,前去充值");
    sheet->purchaseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    foundation::RunLoop::drain();
    // The sheet hands the recharge over by its answer: it sends no purchase request and stores no
    // chapter.
    EXPECT_EQ(events(), std::vector<std::string> { "Charge" });
    EXPECT_EQ(counted.events(), std::vector<std::string> { "read_buy_recharge" });
    EXPECT_TRUE(requestsOf("book", "getChapterContent").size() == 1); // the offer only
    EXPECT_FALSE(RCBookManager::defaultManager().isExistBookTextWithBookID(kNovel, "3000106"));
}

TEST_F(PurchaseSheetsTest, vipOfferShowsBothPricesAndTheRefreshFollowsARecharge)
{
    // Four coins match the VIP price of 4 but not the normal price of 5, so the buy title below
    // shows which price is compared.
    setBalance(4, true);
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    auto sheet = as<PurchaseVCtrl>(sheets().makePurchaseSheet(offerFor(chapter)));
    EXPECT_EQ(sheet->payMoneyLable()->text(), "应付金额：5 阅读币 4阅读币 (VIP会员专享)");
    EXPECT_EQ(title(*sheet->purchaseButton()), "确认购买");

    // After a recharge elsewhere the sheet asks again and shows the new balance.
    std::ofstream(stateFile()) << R"({"users":{"7":{"currency":2,"vip":1}}})";
    restart();
    foundation::NotificationCenter::defaultCenter().post(PurchaseVCtrl::kRechargeFinishedNotification);
    ASSERT_TRUE(waitFor([&] { return sheet->accountMoenyLable()->text() == "账户余额：2 阅读币"; }));
    EXPECT_EQ(title(*sheet->purchaseButton()), "余额不足,前去充值");
}

TEST_F(PurchaseSheetsTest, nextChaptersStartAfterAChapterAlreadyOnTheDevice)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 2); // a free chapter
    // Chapter ids here run from 3000101 at index 0, so this puts the opened chapter itself, index
    // 2, on the device. The batch must then start at 3000104.
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID(kNovel, "3000103", "旧账本"));
    auto sheet = as<PurchaseVCtrl>(sheets().makePurchaseSheet(offerFor(chapter)));
    // Button 1 stands for the next 50 chapters, as the Count in the answer and the counted event
    // show.
    sheet->batchButton(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !answers.posted.empty(); }));
    // The answer carries the service's reply under "Dict", so its receiver can build the batch
    // sheet without asking again.
    const Value& answer = answers.posted.front().userInfo;
    EXPECT_EQ(answer.value("Event", ""), "BatchDowload");
    EXPECT_EQ(answer.value("Count", -1), 50);
    EXPECT_EQ(answer["Dict"]["data"].value("chapter", ""), "第四章 夜航");
    EXPECT_EQ(requestsOf("book", "downloadBatchChapters").back().param.value("chapter_id", ""), "3000104");
    EXPECT_EQ(counted.events(), std::vector<std::string> { "read_buy_next50" });
}

TEST_F(PurchaseSheetsTest, automaticPurchaseToggleIsStoredForAShelvedVipBook)
{
    // The book is shelved before the sheet is made, since the automatic purchase setting is kept
    // with the book's stored record.
    shelve(kNovel, false);
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    auto sheet = as<PurchaseVCtrl>(sheets().makePurchaseSheet(offerFor(chapter)));
    EXPECT_FALSE(sheet->autoBuyButton()->isSelected());
    sheet->autoBuyButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The setting is written in the background; reading it back before the writers finish could
    // still give the old value.
    waitForWriters();
    EXPECT_TRUE(sheet->autoBuyButton()->isSelected());
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(std::string(kNovel)), 1);
}

TEST_F(PurchaseSheetsTest, batchSheetBuysThePackageStoresTheBalanceLeftAndAnswersBatchBuy)
{
    // Ten chapters are asked for from index 3 and the offer covers nine, the fourth to the
    // twelfth. At 5 coins each that makes 45.
    auto chapter = open(kNovel, BookType::OnlineNovel, 3);
    auto sheet = as<BatchPurchaseVCtrl>(sheets().makeBatchPurchaseSheet(batchOfferFor(chapter, 10)));
    EXPECT_EQ(sheet->view()->frame().height(), PurchaseSheets::kBatchPurchaseHeight);
    EXPECT_EQ(sheet->chapterCountLabel()->text(), "章节数量：9章");
    EXPECT_EQ(sheet->chapterCountFromLabel()->text(), "从 第四章 夜航");
    EXPECT_EQ(sheet->chapterCountToLabel()->text(), "到 第十二章 远岸");
    EXPECT_EQ(sheet->payMoneyLable()->text(), "应付金额：45 阅读币");
    EXPECT_EQ(sheet->explainLable()->text(),
        "其中免费章节0章，已购买章节0章。\n免费章节及已购买章节不会重复扣费。");
    ASSERT_EQ(title(*sheet->purchaseButton()), "确认购买");

    sheet->purchaseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // As on the chapter sheet, the second tap comes before any reply; the single download request
    // and the balance of 55 below show that it bought nothing.
    sheet->purchaseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !answers.posted.empty(); }));
    foundation::RunLoop::drain();
    EXPECT_EQ(events(), std::vector<std::string> { "BatchBuy" });
    EXPECT_EQ(balance(), 55);
    EXPECT_EQ(requestsOf("book", "getBatchChapterDownload").size(), 1u);
    EXPECT_TRUE(RCBookManager::defaultManager().isExistBookTextWithBookID(kNovel, "3000112"));
    // The purchase is counted first and the closing of the sheet after it, under the batch sheet's
    // own names.
    EXPECT_EQ(counted.events(), (std::vector<std::string> { "read_buy_batchbuy", "read_buy_batchcancel" }));
}

// The batch offer's VIP flag is a number's boolean value, and the service's
// true and false are the numbers 1 and 0; a text, whatever it says, is NO.
TEST_F(PurchaseSheetsTest, batchOfferReadsVipFieldsOnlyFromNumbersAndTrueAndFalseAsOneAndZero)
{
    struct Case {
        const char* name;
        Value isVip;
        Value vipCurrency;
        const char* priceLine;
    };
    // A VIP flag of 1 with a text price still selects the two-price line, but the price reads as
    // missing and shows as "(null)". A flag that is not a number or a boolean gives the plain
    // line, even when its text says "true".
    const Case cases[] = {
        { "numbers", 1, 30, "应付金额：45 阅读币 30阅读币 (VIP会员专享)" },
        { "flag 0", 0, 30, "应付金额：45 阅读币" },
        { "flag true", true, 30, "应付金额：45 阅读币 30阅读币 (VIP会员专享)" },
        { "flag false", false, 30, "应付金额：45 阅读币" },
        { "flag as text", "1", 30, "应付金额：45 阅读币" },
        { "flag as a word", "true", 30, "应付金额：45 阅读币" },
        { "price as text", 1, "30", "应付金额：45 阅读币 (null)阅读币 (VIP会员专享)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chapter names are left out on purpose, so one offer covers both the price line and
        // the missing name.
        Value offer { { "status", 1 },
            { "data",
                { { "total", 9 }, { "currency", 45 }, { "money", 100 }, { "isVip", c.isVip },
                    { "vipCurrency", c.vipCurrency }, { "isFree", 1 }, { "hasBuy", 8 } } } };
        auto sheet = as<BatchPurchaseVCtrl>(sheets().makeBatchPurchaseSheet(offer));
        EXPECT_EQ(sheet->payMoneyLable()->text(), c.priceLine);
        // A missing chapter name shows as the missing value.
        EXPECT_EQ(sheet->chapterCountFromLabel()->text(), "从 (null)");
    }
}

TEST_F(PurchaseSheetsTest, printedBookSheetBuysTheWholeBookAndAnswersBuyOnceUnpacked)
{
    auto chapter = open(kPrinted, BookType::PrintedBook, 1);
    Value info;
    // The sheet takes the service's whole reply, status and data together, so the test waits for
    // it before building the sheet.
    downloads().getBookInfo(
        kPrinted, [&](const Value& reply) { info = reply; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !info.is_null(); }));
    auto sheet = as<TuShuPurchaseVCtrl>(sheets().makeTushuPurchaseSheet(info));
    EXPECT_EQ(sheet->view()->frame().height(), PurchaseSheets::kTushuPurchaseHeight);
    EXPECT_EQ(sheet->chapterTitleLabel()->text(), "纸墨小记");
    EXPECT_EQ(sheet->payMoneyLable()->text(), "应付金额：60 阅读币");
    ASSERT_EQ(title(*sheet->purchaseButton()), "确认购买");
    sheet->purchaseButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The answer comes after the book has been unpacked, so its text can be looked up right away
    // without another wait.
    ASSERT_TRUE(waitFor([&] { return !answers.posted.empty(); }));
    EXPECT_EQ(events(), std::vector<std::string> { "Buy" });
    // The whole book is paid at once: 60 of the 100 coins.
    EXPECT_EQ(balance(), 40);
    EXPECT_TRUE(RCBookManager::defaultManager().getNoChaptersTushuBookTextWithBookID(kPrinted));
}

// The VIP flag of both sheets is the value's boolean meaning: a number other
// than 0, or a text that starts, after blanks, a sign and zeros, with Y, y,
// T, t or a digit 1-9.
TEST_F(PurchaseSheetsTest, vipFlagIsTheValuesBooleanMeaningOnBothSheets)
{
    // Reading stops at the first character that decides: in "  +007" the blanks, the sign and the
    // zeros are passed over and the 7 makes it true, while in "0x1" the x after the zero ends it
    // as false. "no" and "false" fail by their first letter.
    const std::pair<Value, bool> cases[] = {
        { "true", true },
        { "yes", true },
        { "Y", true },
        { "t", true },
        { "1", true },
        { "  +007", true },
        { "-1", true },
        { "9 lives", true },
        { "0", false },
        { "-000", false },
        { "0x1", false },
        { "no", false },
        { "false", false },
        { "", false },
        { " ", false },
        { 0, false },
        { 1, true },
        { 2, true },
        { true, true },
        { false, false },
        { nullptr, false },
    };
    const std::string vipLine = "应付金额：100 阅读币 80阅读币 (VIP会员专享)";
    const std::string plainLine = "应付金额：100 阅读币";
    open(kNovel, BookType::OnlineNovel, 5);
    for (const auto& [flag, vip] : cases) {
        SCOPED_TRACE(flag.dump());
        // The two offers name the same facts differently, is_vip and vip_price here, isVip and
        // currencyVip for the printed book. For the null case the flag is left out of both, so it
        // tests an absent key.
        Value chapterMsg { { "price", 100 }, { "currency", 1000 }, { "vip_price", 80 } };
        Value printed { { "currency", 100 }, { "currencyVip", 80 } };
        if (!flag.is_null())
            chapterMsg["is_vip"] = flag, printed["isVip"] = flag;
        auto chapter = as<PurchaseVCtrl>(sheets().makePurchaseSheet(chapterMsg));
        EXPECT_EQ(chapter->payMoneyLable()->text(), vip ? vipLine : plainLine);
        // The printed book's offer holds no balance; that sheet reads it from the signed-in user,
        // while the chapter offer brings its own under "currency".
        DUVOApplication::sharedApplication().user()->currency_total = 1000;
        auto book = as<TuShuPurchaseVCtrl>(
            sheets().makeTushuPurchaseSheet(Value { { "status", 1 }, { "data", printed } }));
        EXPECT_EQ(book->payMoneyLable()->text(), vip ? vipLine : plainLine);
    }
}

TEST_F(PurchaseSheetsTest, printedBookSheetReadsPriceFlagsAndBalance)
{
    struct Case {
        const char* name;
        Value data;
        long long balance;
        const char* priceLine;
        const char* buttonTitle;
    };
    // A book already bought costs 0, so 10 coins are enough. With 45 coins the VIP price of 40 can
    // be paid though the normal 50 cannot. A VIP flag without a VIP price fills in no amounts: the
    // label keeps its initial text and the button its buy title, although 45 is less than 50.
    const Case cases[] = {
        { "bought shows 0", { { "currency", 60 }, { "has_buy", 1 } }, 10, "应付金额：0 阅读币", "确认购买" },
        { "vip price compared", { { "currency", 50 }, { "isVip", true }, { "currencyVip", 40 } }, 45,
            "应付金额：50 阅读币 40阅读币 (VIP会员专享)", "确认购买" },
        { "one coin short", { { "currency", 60 } }, 59, "应付金额：60 阅读币", "余额不足,前去充值" },
        { "vip without its price keeps the lines", { { "currency", 50 }, { "isVip", 1 } }, 45,
            "应付金额: ", "确认购买" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The balance is set before the sheet is made, because the amounts and the button title
        // are worked out from it during creation.
        DUVOApplication::sharedApplication().user()->currency_total = c.balance;
        auto sheet = as<TuShuPurchaseVCtrl>(
            sheets().makeTushuPurchaseSheet(Value { { "status", 1 }, { "data", c.data } }));
        EXPECT_EQ(sheet->payMoneyLable()->text(), c.priceLine);
        EXPECT_EQ(title(*sheet->purchaseButton()), c.buttonTitle);
    }
}

// Every sheet shows a price and a balance as they were sent and compares
// them by their leading digits: "999abc" is shown whole and counts as 999.
TEST_F(PurchaseSheetsTest, sheetsShowAmountsAsSentAndCompareTheirLeadingDigits)
{
    struct Case {
        const char* name;
        Value amount; // null: the key is left out
        const char* shown;
        std::int64_t counted;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Shown text and counted value part company in several rows: 1.5 is shown whole and counts as
    // 1, "abc" is shown and counts as 0, and a text beyond 64 bits counts as the highest value
    // instead of wrapping round.
    const Case cases[] = {
        { "text", "999", "999", 999 },
        { "number", 999, "999", 999 },
        { "text with a tail", "999abc", "999abc", 999 },
        { "fraction", 1.5, "1.5", 1 },
        { "negative", -1, "-1", -1 },
        { "negative text", "-1", "-1", -1 },
        { "beyond 64 bits", "99999999999999999999", "99999999999999999999", max },
        { "large float", Value::parse("1e20"), "1e+20", 1 },
        { "boolean", true, "1", 1 },
        { "text without digits", "abc", "abc", 0 },
        { "missing", nullptr, "", 0 },
    };
    // The object is taken by value, so a shared base such as batchData stays unchanged between
    // calls. A null amount adds no key, which makes the "missing" row test an absent field and not
    // a null one.
    auto with = [](Value object, const char* key, const Value& amount) {
        if (!amount.is_null())
            object[key] = amount;
        return object;
    };
    open(kNovel, BookType::OnlineNovel, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = c.shown;
        // Against a balance of 100, and as the balance for a price of 5.
        const char* priceTitle = c.counted > 100 ? "余额不足,前去充值" : "确认购买";
        // The same amount can give opposite titles in its two roles: 1.5 counts as 1, which 100
        // coins cover when it is the price, but which falls short of a price of 5 when it is the
        // balance.
        const char* balanceTitle = c.counted < 5 ? "余额不足,前去充值" : "确认购买";

        auto chapter
            = as<PurchaseVCtrl>(sheets().makePurchaseSheet(with({ { "currency", 100 } }, "price", c.amount)));
        EXPECT_EQ(chapter->payMoneyLable()->text(), "应付金额：" + shown + " 阅读币");
        EXPECT_EQ(title(*chapter->purchaseButton()), priceTitle);
        chapter
            = as<PurchaseVCtrl>(sheets().makePurchaseSheet(with({ { "price", "5" } }, "currency", c.amount)));
        EXPECT_EQ(chapter->accountMoenyLable()->text(), "账户余额：" + shown + " 阅读币");
        EXPECT_EQ(title(*chapter->purchaseButton()), balanceTitle);
        // The normal price of 1000 is far above the balance of 100, so a buy title can come from
        // the VIP price alone.
        chapter = as<PurchaseVCtrl>(sheets().makePurchaseSheet(
            with({ { "price", 1000 }, { "currency", 100 }, { "is_vip", 1 } }, "vip_price", c.amount)));
        // The two-price line is checked just for rows that have a VIP price to put in it.
        if (!c.amount.is_null()) {
            EXPECT_EQ(
                chapter->payMoneyLable()->text(), "应付金额：1000 阅读币 " + shown + "阅读币 (VIP会员专享)");
            EXPECT_EQ(title(*chapter->purchaseButton()), priceTitle);
        }

        const Value batchData { { "total", 9 }, { "isFree", 0 }, { "hasBuy", 0 } };
        // The nested calls add the balance first and then the amount under test as the price; the
        // second batch sheet swaps the two roles.
        auto batch = as<BatchPurchaseVCtrl>(sheets().makeBatchPurchaseSheet(
            { { "status", 1 }, { "data", with(with(batchData, "money", 100), "currency", c.amount) } }));
        // The batch sheet shows a missing amount as the missing value.
        const std::string batchShown = c.amount.is_null() ? "(null)" : shown;
        EXPECT_EQ(batch->payMoneyLable()->text(), "应付金额：" + batchShown + " 阅读币");
        EXPECT_EQ(title(*batch->purchaseButton()), priceTitle);
        batch = as<BatchPurchaseVCtrl>(sheets().makeBatchPurchaseSheet(
            { { "status", 1 }, { "data", with(with(batchData, "currency", 5), "money", c.amount) } }));
        EXPECT_EQ(batch->accountMoenyLable()->text(), "账户余额：" + batchShown + " 阅读币");
        EXPECT_EQ(title(*batch->purchaseButton()), balanceTitle);

        DUVOApplication::sharedApplication().user()->currency_total = 100;
        // The data starts as an empty object, so in the "missing" row the offer still has a data
        // object, just without a price.
        auto printed = as<TuShuPurchaseVCtrl>(sheets().makeTushuPurchaseSheet(
            { { "status", 1 }, { "data", with(Value::object(), "currency", c.amount) } }));
        EXPECT_EQ(printed->payMoneyLable()->text(), "应付金额：" + shown + " 阅读币");
        EXPECT_EQ(title(*printed->purchaseButton()), priceTitle);
    }
}

TEST_F(PurchaseSheetsTest, offlinePanelOffersTheChaptersAfterOneOnTheDeviceOnceItHasClosed)
{
    auto chapter = open(kNovel, BookType::OnlineNovel, 6); // a chapter in the middle
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    auto panel = as<OffLinePurchaseVCtrl>(sheets().makeOffLinePurchaseSheet());
    EXPECT_EQ(panel->view()->frame().height(), PurchaseSheets::kOffLineHeight);
    // On a screen 375 points wide a button measures 162.5, and button 1 starts at 179.5.
    EXPECT_EQ(panel->countButton(1)->frame().width(), (375 - 50) / 2.0);
    EXPECT_EQ(panel->countButton(1)->frame().x(), (375 - 50) / 2.0 + 17);
    // The panel is really presented here, unlike the sheets in the tests above, because its answer
    // depends on the closing being carried through.
    ui::SheetPresenter::present(*root, panel, true, nullptr, { 0.25, 0.5, true, {} });
    host.advance(0.3);
    // The opened chapter, index 6, is put on the device after the panel has been made. The request
    // below starts at 3000108 all the same, so the start is worked out at the tap and not when the
    // panel is built.
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID(kNovel, "3000107", "晚潮"));

    panel->countButton(3)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !requestsOf("book", "downloadBatchChapters").empty(); }));
    // The start moves past the chapter on the device; the answer waits for the panel to leave.
    EXPECT_EQ(requestsOf("book", "downloadBatchChapters").front().param.value("chapter_id", ""), "3000108");
    // The reply has come once the panel starts to close.
    ASSERT_TRUE(waitFor([&] { return counted.events().size() == 2; }));
    // The second counted event marks the start of the closing, and at that point the answer must
    // still be held back. Its receiver may present another sheet, which should not meet a panel
    // that is still leaving.
    EXPECT_TRUE(answers.posted.empty());
    // Moving the host's clock on carries the closing through, and the drain then delivers the
    // answer posted at its end.
    host.advance(0.3);
    foundation::RunLoop::drain();
    ASSERT_EQ(answers.posted.size(), 1u);
    EXPECT_EQ(answers.posted[0].userInfo.value("Count", -1), 200);
    // By the time the answer is out, the panel no longer counts as a presented sheet.
    EXPECT_FALSE(ui::SheetPresenter::isPresentedAsSheet(*panel));
    EXPECT_EQ(counted.events(), (std::vector<std::string> { "read_buy_downnext200", "read_buy_downcancel" }));
}

} // namespace
