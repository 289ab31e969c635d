// The phone-binding reward and automatic-purchase pages in the headless host,
// against the book stand-in over HTTP: the reward is taken as gone only on an
// answer of the service, and the automatic-purchase list follows the store.
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ValueReading.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "purchases/DUVOAutoBuyVCtrl.h"
#include "purchases/DUVOBindingPhoneVCtrl.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/purchases/ShopPagesFixture.h"

#include <gtest/gtest.h>

#include <functional>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

// The tests show a page, send control events to its buttons and switches, and compare what the
// page displays with what was stored. For the phone reward that means the user's flag in memory
// and the balance in the service's state file, which can differ when a request fails. A reply
// queued for a route stands in for the service's own answer to the next request there, so it must
// be queued before the action that asks. After each such action, answered() is the point where the
// page may be examined. The automatic-purchase tests work on the local book store instead.
class RewardPagesTest : public ShopPagesFixture {
protected:
    // The user starts with 100 coins, the base of the balances expected below.
    RewardPagesTest()
        : ShopPagesFixture(100)
    {
    }

    // Waits for the answer to the `count`th request of a route, then lets the page show it.
    void answered(const char* action, std::size_t count = 1)
    {
        // The request is waited for first, because before it is sent there may be no indicator yet
        // and the second wait would end at once. The count covers the whole test: asking for 1
        // after a second request would be met by the old one.
        ASSERT_TRUE(waitFor([&] { return requestsOf("award", action).size() >= count; }));
        ASSERT_TRUE(waitFor([&] { return !busy(); }));
        settle();
    }
    // Only an indeterminate indicator counts as work in progress. A text message stays up for some
    // seconds after the answer and must not hold up the wait.
    bool busy()
    {
        for (const auto& hud : ui::ProgressHUD::allOn(*window))
            if (hud->isShowing() && hud->mode() == ui::ProgressHUD::Mode::Indeterminate)
                return true;
        return false;
    }
    // The text of the message indicator on the window, if one shows.
    std::string message()
    {
        for (const auto& hud : ui::ProgressHUD::allOn(*window))
            if (hud->isShowing() && hud->mode() == ui::ProgressHUD::Mode::Text)
                return hud->labelText();
        return {};
    }
    // This is the flag the app keeps in memory, separate from what the service has recorded.
    static std::int64_t phoneReward() { return DUVOApplication::sharedApplication().user()->phone_reward; }
    // The balance in the service's state file (written after every change).
    long long serviceBalance()
    {
        // A file that cannot be read is taken as an empty object. A user who is not found then
        // gives -1, which cannot be mistaken for a balance of 0.
        auto state = Value::parse(foundation::AtomicFile::read(stateFile()).value_or("{}"), nullptr, false);
        const Value* users = foundation::ValueReading::member(state, "users");
        const Value* user = users ? foundation::ValueReading::member(*users, "7") : nullptr;
        return user ? foundation::ValueReading::integerForKey(*user, "currency") : -1;
    }
};

TEST_F(RewardPagesTest, phoneRewardShowsWhatTheServiceAnswersAndClearsTheRewardOnlyOnAnAnswer)
{
    // A case without a reply lets the service answer for itself. The cut-short reply carries the
    // same status and code as the "taken" one, yet must leave the flag at 1: an answer that did
    // not arrive whole is treated like a server error.
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;
        bool button;
        const char* tips;
        std::int64_t phoneReward;
    } cases[] = {
        { "open", std::nullopt, true, DUVOBindingPhoneVCtrl::kRewardOpenText, 1 },
        { "taken", ScriptedReply::json(Value { { "status", 0 }, { "code", 2 } }), false,
            DUVOBindingPhoneVCtrl::kRewardTakenText, 0 },
        { "server error", ScriptedReply::statusCode(500), false, DUVOBindingPhoneVCtrl::kNetworkErrorText,
            1 },
        { "cut short", ScriptedReply::truncated(R"({"status":0,"code":2})"), false,
            DUVOBindingPhoneVCtrl::kNetworkErrorText, 1 },
    };
    // All cases share one service, so the number of requests keeps growing and each new page waits
    // for its own.
    std::size_t asked = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "taken" case leaves the flag at 0, so it is set again for each case; otherwise the
        // failures after it could not show that they keep it.
        DUVOApplication::sharedApplication().user()->phone_reward = 1;
        if (c.reply)
            service().queueReply("award.canBindPhone", *c.reply);
        auto page = std::make_shared<DUVOBindingPhoneVCtrl>();
        show(page);
        answered("canBindPhone", ++asked);
        EXPECT_EQ(page->rewardButton()->isHidden(), !c.button);
        EXPECT_FALSE(page->tipsLable()->isHidden());
        EXPECT_EQ(page->tipsLable()->text(), c.tips);
        EXPECT_EQ(phoneReward(), c.phoneReward);
        auto sent = requestsOf("award", "canBindPhone").back();
        EXPECT_EQ(sent.param["passid"], 7);
        EXPECT_EQ(sent.param["phone"], "13900001111");
    }
}

TEST_F(RewardPagesTest, phoneRewardCollectedOnceCreditsTheServiceAndAsksAgainWhenShownAgain)
{
    auto page = std::make_shared<DUVOBindingPhoneVCtrl>();
    auto navigation = show(page);
    answered("canBindPhone");
    ASSERT_FALSE(page->rewardButton()->isHidden());
    // The event is sent to the button directly, so neither its place on the screen nor the host's
    // touch handling plays a part.
    page->rewardButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered("bindPhone");
    EXPECT_TRUE(page->rewardButton()->isHidden());
    EXPECT_EQ(page->tipsLable()->text(), DUVOBindingPhoneVCtrl::kRewardTakenText);
    EXPECT_EQ(phoneReward(), 0);
    // Success is shown by the hidden button and the changed text alone, without a message.
    EXPECT_EQ(message(), "");
    EXPECT_EQ(serviceBalance(), 100 + 200);

    // A page pushed over it and popped: the page asks again, and the service says taken.
    DUVOApplication::sharedApplication().user()->phone_reward = 1;
    navigation->pushViewController(std::make_shared<DUVOVCtrl>(), false);
    settle();
    // Nothing here asks for a reload: the page's appearing again is what sends the second
    // question.
    navigation->popViewController(false);
    settle();
    answered("canBindPhone", 2);
    EXPECT_TRUE(page->rewardButton()->isHidden());
    EXPECT_EQ(phoneReward(), 0);
    EXPECT_EQ(serviceBalance(), 100 + 200) << "credited once";
}

TEST_F(RewardPagesTest, phoneRewardTransportFailureShowsTheNetworkErrorAndKeepsTheButton)
{
    auto page = std::make_shared<DUVOBindingPhoneVCtrl>();
    show(page);
    answered("canBindPhone");
    ASSERT_FALSE(page->rewardButton()->isHidden());

    // Queued only now, after the page's first question has been answered, so the page opens
    // normally and just the collecting fails.
    service().queueReply("award.bindPhone", ScriptedReply::statusCode(502));
    page->rewardButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    answered("bindPhone");
    EXPECT_EQ(message(), DUVOBindingPhoneVCtrl::kNetworkErrorText);
    EXPECT_FALSE(page->rewardButton()->isHidden()) << "the button stays for another try";
    EXPECT_TRUE(page->rewardButton()->isEnabled());
    EXPECT_EQ(page->tipsLable()->text(), DUVOBindingPhoneVCtrl::kRewardOpenText);
    EXPECT_EQ(phoneReward(), 1);
    // Waits past the message's time on screen, so the text found after the next tap must come from
    // that tap.
    settle(DUVOBindingPhoneVCtrl::kMessageSeconds + 1);
    EXPECT_EQ(message(), "");

    // A refusal is an answer: said as the service's words, the reward flag left to the next question.
    service().queueReply("award.bindPhone", ScriptedReply::json(Value { { "status", 0 }, { "code", 2 } }));
    page->rewardButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The second request on this route; the failed one was the first.
    answered("bindPhone", 2);
    EXPECT_EQ(message(), DUVOBindingPhoneVCtrl::kNotCollectedText);
    EXPECT_TRUE(page->rewardButton()->isHidden());
    EXPECT_EQ(page->tipsLable()->text(), DUVOBindingPhoneVCtrl::kRewardTakenText);
    // The same status and code clear the flag when they answer canBindPhone. As an answer to
    // bindPhone they hide the button but leave the flag at 1.
    EXPECT_EQ(phoneReward(), 1);
    EXPECT_EQ(serviceBalance(), 100) << "nothing credited without the service";
}

TEST_F(RewardPagesTest, autoBuyListsVipBooksWithTheFlagAndASwitchedOffBookLeavesIt)
{
    auto page = std::make_shared<DUVOAutoBuyVCtrl>();
    show(page);
    // With no flagged book in the store yet, the list is empty and the label takes its place.
    EXPECT_TRUE(page->booksArray().empty());
    EXPECT_FALSE(page->lable()->isHidden());
    EXPECT_EQ(page->lable()->text(), DUVOAutoBuyVCtrl::kEmptyText);

    shelve(kNovel, true);
    // A flagged book that is not a VIP book is not listed.
    RCBookInfoManager::createBookInfoWithParams(
        Value { { "id", 30999 }, { "title", "不是会员书" }, { "vip", 0 }, { "autoBuy", 1 } });
    // Books are written in the background, so the writes must be finished before the page reads
    // the store again. If they were not, the second book could be missing merely because it was
    // late.
    waitForWriters();
    // The page is already on screen and read the store when it was empty, so it is told to build
    // its list again.
    page->initSettingTableViewData();
    settle();
    ASSERT_EQ(page->booksArray().size(), 1u);
    EXPECT_TRUE(page->lable()->isHidden());
    ASSERT_EQ(page->tableView()->numberOfRows(0), 1);
    auto cell
        = std::dynamic_pointer_cast<RCBookAutoPurchaseSettingCell>(page->tableView()->cellForRow({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->bookNameLabel()->text(), "盐田与远帆");
    EXPECT_TRUE(cell->bookPurchaseSettingSwitch()->isOn());

    // A tap on the row changes nothing.
    page->tableView()->selectRow(ui::IndexPath { 0, 0 }, false, ui::TableViewScrollPosition::None);
    // Selecting a row in code does not tell the delegate, so the page's handler is called by hand.
    // It has to take the selection back and leave the book's flag at 1.
    page->didSelectRow(*page->tableView(), { 0, 0 });
    EXPECT_FALSE(page->tableView()->indexPathForSelectedRow());
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(std::string(kNovel)), 1);

    // Taken just before the switch is used, so the comparison at the end covers the switching off
    // and not the earlier loading.
    const std::size_t sent = service().requestCount();
    cell->bookPurchaseSettingSwitch()->setOn(false);
    // Setting the switch in code sends no event; this is what makes the page store the change.
    cell->bookPurchaseSettingSwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    ASSERT_TRUE(waitFor([&] {
        // The list is refreshed through the run loop, which has to be drained here for the row to
        // go away.
        foundation::RunLoop::drain();
        return page->booksArray().empty();
    }));
    settle();
    EXPECT_EQ(page->tableView()->numberOfRows(0), 0);
    EXPECT_FALSE(page->lable()->isHidden());
    // The store itself is asked, since an empty list alone would not show that the choice was
    // saved.
    EXPECT_EQ(RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(std::string(kNovel)), 0);
    EXPECT_EQ(service().requestCount(), sent) << "nothing is sent to the service";
}

// The side-menu container on the window's root stack hides the stack's bar.
class BarlessPage : public DUVOVCtrl {
public:
    // Set on construction, so the wish is already in force when the navigation stack first shows
    // the page.
    BarlessPage() { setPrefersNavigationBarHidden(true); }
};

TEST_F(RewardPagesTest, pagesPushedOnTheMenusHiddenBarStackShowTheBarAndHideItAgainWhenLeft)
{
    auto navigation = show(std::make_shared<BarlessPage>());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // Functions and not ready pages, so each page is built just before it is pushed, and two
    // different types fit in one array.
    const std::function<std::shared_ptr<ui::ViewController>()> pages[]
        = { [] { return std::make_shared<DUVOAutoBuyVCtrl>(); },
              [] { return std::make_shared<DUVOBindingPhoneVCtrl>(); } };
    for (const auto& make : pages) {
        auto page = make();
        navigation->pushViewController(page, false);
        settle();
        EXPECT_FALSE(navigation->isNavigationBarHidden()) << "the page's title and back button show";
        // A page pushed over it and popped keeps the bar.
        navigation->pushViewController(std::make_shared<DUVOVCtrl>(), false);
        settle();
        navigation->popViewController(false);
        settle();
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        // The first pop removed the covering page; this one removes the tested page and brings
        // back the barless root, so the next round starts with the bar hidden again.
        navigation->popViewController(false);
        settle();
        EXPECT_TRUE(navigation->isNavigationBarHidden()) << "the menu is not pushed down by an empty bar";
    }
}

} // namespace
