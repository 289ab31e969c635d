// The VIP free list and the privileges page against the stand-in.
#include "account/session/LoginModuleAction.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "purchases/DUVOFreeListVCtrl.h"
#include "purchases/DUVOVipPowerVCtrl.h"
#include "purchases/MineRechargeVCtrl.h"
#include "tests/purchases/PagesFixture.h"
#include "tests/support/HeldRoute.h"

#include <memory>
#include <optional>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

// Shared by the tests that push a page into the fixture's navigation: it waits for rows, finds the
// alert on top and can hold back the answer of one route.
class FreeListPagesTest : public PagesFixture {
protected:
    // Keeps the hold in m_held as well as returning it, so TearDown can open it when a test stops
    // early. Only the latest hold is kept; a second call in one test would drop the first from
    // TearDown's reach.
    std::shared_ptr<testsupport::HeldRoute> holdRoute(const std::string& route)
    {
        m_held = testsupport::HeldRoute::on(service(), route);
        return m_held;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body before its own open(), so a request may still be
        // held here. It is let go before the hook is cleared and the base fixture is torn down.
        if (m_held)
            m_held->open();
        service().setRouteHook(nullptr);
        PagesFixture::TearDown();
    }

    // The count is the total over the pages loaded so far (6, 12, 14), not the size of one page.
    // Waiting for isLoading() to end as well keeps the checks that follow from running in the
    // middle of a load.
    bool rows(const std::shared_ptr<DUVOFreeListVCtrl>& page, std::size_t count)
    {
        return waitFor([&] { return page->freeListArray().size() == count && !page->isLoading(); });
    }
    std::shared_ptr<ui::AlertController> shownAlert()
    {
        auto top = navigation ? navigation->topViewController() : nullptr;
        // Follows the chain of presented controllers to its end, since an alert is presented over
        // the page and not pushed. The result is null if there is no navigation or the topmost
        // controller is not an alert.
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return std::dynamic_pointer_cast<ui::AlertController>(top);
    }

    std::shared_ptr<testsupport::HeldRoute> m_held;
};

TEST_F(FreeListPagesTest, pagesComeInOrderAndTheFooterLeavesAfterTheLast)
{
    auto page = push(std::make_shared<DUVOFreeListVCtrl>());
    ASSERT_TRUE(rows(page, 6));
    // page() is the number of the next page to ask for, so it reads 2 once page 1 has arrived.
    EXPECT_EQ(page->page(), 2);
    EXPECT_EQ(page->tableView()->numberOfRows(0), 6);
    EXPECT_EQ(page->buyVip()->currentTitle(), DUVOFreeListVCtrl::kTrialTitle);
    settle();
    shoot("vip-free-list-day.png");
    page->footer()->beginRefreshing();
    ASSERT_TRUE(rows(page, 12));
    // The page drops its footer when nothing is left to load, so the pointer is checked again
    // before the next pull goes through it.
    ASSERT_TRUE(page->footer());
    page->footer()->beginRefreshing();
    ASSERT_TRUE(rows(page, 14));
    EXPECT_FALSE(page->footer()) << "no page after the last";
    std::vector<std::string> pages;
    for (const auto& request : requestsOf("vip", "freebook"))
        pages.push_back(request.queryValue("p"));
    // Three loads bring 6 + 6 + 2 rows with one request each: no page is skipped, repeated or
    // asked for beyond the third.
    EXPECT_EQ(pages, (std::vector<std::string> { "1", "2", "3" }));
    EXPECT_EQ(requestsOf("vip", "freebook").front().param["passid"], kPassId);
}

// A failed page used to move the page number on and, as a failure reads as
// no pages, remove the footer: the rest of the list could never be loaded.
TEST_F(FreeListPagesTest, failedPageIsAskedForAgainAndKeepsItsFooter)
{
    auto page = push(std::make_shared<DUVOFreeListVCtrl>());
    ASSERT_TRUE(rows(page, 6));
    // Three ways to fail: an HTTP error status, valid JSON whose own status is 0, and a body that
    // does not parse.
    struct Failure {
        const char* what;
        ScriptedReply reply;
    } failures[] = {
        { "server error", ScriptedReply::statusCode(500) },
        { "refused", ScriptedReply::json(Value { { "status", 0 }, { "message", "稍后再试" } }) },
        { "not JSON", ScriptedReply::text("<html>busy</html>") },
    };
    for (auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        // A queued reply serves one request only. After the loop the queue is empty, so the last
        // pull gets the service's ordinary second page.
        service().queueReply("vip.freebook", failure.reply);
        // A failure leaves the row count at 6, so the wait goes by one more request than before
        // the pull.
        const auto before = requestsOf("vip", "freebook").size();
        page->footer()->beginRefreshing();
        ASSERT_TRUE(waitFor(
            [&] { return requestsOf("vip", "freebook").size() == before + 1 && !page->isLoading(); }));
        EXPECT_EQ(page->page(), 2);
        ASSERT_TRUE(page->footer());
        EXPECT_FALSE(page->footer()->isRefreshing()) << "ready for the next pull";
        EXPECT_EQ(page->freeListArray().size(), 6u);
    }
    page->footer()->beginRefreshing();
    ASSERT_TRUE(rows(page, 12));
    EXPECT_EQ(requestsOf("vip", "freebook").back().queryValue("p"), "2");
}

TEST_F(FreeListPagesTest, trialIsAskedOnceThenTheButtonLeadsToTheVipPage)
{
    // The grant is followed by a request for the user's state, whose answer
    // (VIP, from the service) is held until the trial's own reply is checked.
    auto userInfo = holdRoute("app.ajaxUserInfo");
    auto page = push(std::make_shared<DUVOFreeListVCtrl>());
    ASSERT_TRUE(rows(page, 6));
    ASSERT_TRUE(host.tapText(DUVOFreeListVCtrl::kTrialTitle));
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), DUVOFreeListVCtrl::kTrialGranted);
    // The title changes on the trial's reply alone: the user's state is still held back at this
    // point.
    EXPECT_EQ(page->buyVip()->currentTitle(), DUVOFreeListVCtrl::kRenewTitle);
    EXPECT_EQ(user->vip_status, 0) << "the trial's reply does not touch the user record";
    ASSERT_TRUE(waitFor([&] { return userInfo->arrived(); }));
    userInfo->open();
    EXPECT_TRUE(waitFor([&] { return user->vip_status == 1; })) << "the service's answer makes it VIP";
    // Closes the alert, so that the next page is pushed and tapped without it on top.
    ASSERT_TRUE(host.tapText("确定"));
    settle();
    user->vip_status = 0; // the trial is over: only the list's flag tells it was had

    // A second trial is refused by the service: the page says so and offers it again.
    auto again = push(std::make_shared<DUVOFreeListVCtrl>());
    ASSERT_TRUE(rows(again, 6));
    EXPECT_EQ(again->buyVip()->currentTitle(), DUVOFreeListVCtrl::kRenewTitle)
        << "the list says the trial was had";
    ASSERT_TRUE(host.tapText(DUVOFreeListVCtrl::kRenewTitle));
    settle();
    // With the renew title the tap opens the recharge page. The count of apiTrial requests below
    // stays at 1, so this tap sends no second trial request.
    EXPECT_TRUE(std::dynamic_pointer_cast<VIPRechargeViewController>(navigation->topViewController()));
    EXPECT_EQ(DUVOApplication::sharedApplication().rechargeStyle(), DUVOApplication::RechargeFromVipPurchase);
    EXPECT_EQ(requestsOf("vip", "apiTrial").size(), 1u);
}

TEST_F(FreeListPagesTest, failedTrialKeepsTheTrialTitleAndAnAnonymousUserLogsInFirst)
{
    service().queueReply("vip.apiTrial", ScriptedReply::statusCode(502));
    auto page = push(std::make_shared<DUVOFreeListVCtrl>());
    ASSERT_TRUE(rows(page, 6));
    ASSERT_TRUE(host.tapText(DUVOFreeListVCtrl::kTrialTitle));
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), DUVOFreeListVCtrl::kTrialFailed);
    EXPECT_EQ(page->buyVip()->currentTitle(), DUVOFreeListVCtrl::kTrialTitle);
    ASSERT_TRUE(host.tapText("确定"));
    settle();

    // From here the user counts as anonymous. The button still shows the trial title, but the same
    // tap now has to lead to the login.
    user->is_auto_register = 1;
    const auto trials = requestsOf("vip", "apiTrial").size();
    ASSERT_TRUE(host.tapText(DUVOFreeListVCtrl::kTrialTitle));
    // Gives a wrongly sent trial request time to show up before the count is compared.
    settle();
    EXPECT_TRUE(LoginModuleAction::sharedAction().hasPendingLoginAction()) << "the login screen is asked for";
    EXPECT_EQ(requestsOf("vip", "apiTrial").size(), trials);
}

// "vipTrial" counts by a number's boolean value (true and false too); a text
// keeps the flag as it was. Read by its digits, a fraction said no trial.
TEST_F(FreeListPagesTest, trialFlagIsANumbersBooleanValueNotItsDigitsAndATextIsNotTaken)
{
    // 0.5 has the integer part 0 yet counts as true, and 1e20 is beyond a 64-bit integer. Each
    // case gets a new page, whose flag starts as not had, so a text that is not taken shows the
    // trial title.
    const std::pair<Value, const char*> cases[] = {
        { 1, DUVOFreeListVCtrl::kRenewTitle },
        { 0, DUVOFreeListVCtrl::kTrialTitle },
        { 0.5, DUVOFreeListVCtrl::kRenewTitle },
        { 1e20, DUVOFreeListVCtrl::kRenewTitle },
        { true, DUVOFreeListVCtrl::kRenewTitle },
        { false, DUVOFreeListVCtrl::kTrialTitle },
        { "1", DUVOFreeListVCtrl::kTrialTitle },
        { "true", DUVOFreeListVCtrl::kTrialTitle },
    };
    for (const auto& [flag, title] : cases) {
        SCOPED_TRACE(flag.dump());
        // Queued before the push, because the page asks for its first list without a pull.
        service().queueReply("vip.freebook",
            ScriptedReply::json(Value { { "status", 1 }, { "pageCount", 1 },
                { "data", Value::parse(R"([{ "id": "70001" }])") }, { "vipTrial", flag } }));
        auto page = push(std::make_shared<DUVOFreeListVCtrl>());
        ASSERT_TRUE(rows(page, 1));
        EXPECT_EQ(page->buyVip()->currentTitle(), title);
    }
}

TEST(FreeListCell, tagsFillFromTheRightAndWordCountsReadInTenThousands)
{
    testsupport::usePhoneScreen();
    auto cell = DUVOFreeListCell::make(DUVOFreeListCell::kIdentifier);
    // shown goes by label index, and label 2 is filled first: two tags give false, true, true.
    struct Case {
        const char* ptag;
        std::vector<bool> shown;
    } cases[] = {
        { "", { false, false, false } }, { "冒险", { false, false, true } },
        { "冒险,海洋", { false, true, true } }, { "冒险,海洋,青春", { true, true, true } },
        { "冒险,海洋,青春,校园", { true, true, true } }, // left as cleared: empty
    };
    for (const auto& c : cases) {
        auto model = DUVOFreeListModel::modelWithDictionary(Value { { "id", "70001" }, { "ptag", c.ptag } });
        // The one cell is reused, so it is cleared between cases. Otherwise the tags of the
        // three-tag case could pass for those of the four-tag case, where every label must be
        // empty.
        cell->setModel(nullptr);
        cell->setModel(&model);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(!cell->pTag(i)->isHidden(), c.shown[static_cast<std::size_t>(i)]) << c.ptag << " " << i;
            // More than three tags are not cut down to the first three: none of them is shown.
            if (model.pTagArray.size() > 3) {
                EXPECT_EQ(cell->pTag(i)->text(), "");
            }
        }
        EXPECT_EQ(model.bookID, 70001);
    }
    auto one = DUVOFreeListModel::modelWithDictionary(Value { { "ptag", "冒险" } });
    cell->setModel(&one);
    EXPECT_EQ(cell->pTag(2)->text(), "冒险");
    EXPECT_GT(cell->tagLableWidth(2), 6);
    EXPECT_EQ(cell->tagLableWidth(0), 0);
    // A missing count reads as 0. Otherwise the count is divided by 10000 and rounded, not cut
    // off: 86000 is 8.6 and shows as 9.
    EXPECT_EQ(DUVOFreeListCell::wordCountText(std::nullopt), "0万字");
    EXPECT_EQ(DUVOFreeListCell::wordCountText(1250000), "125万字");
    EXPECT_EQ(DUVOFreeListCell::wordCountText(86000), "9万字");
}

// A book of the list has one word count: the list shows it as its page does.
TEST_F(FreeListPagesTest, everyListedBookShowsTheWordCountOfItsOwnPage)
{
    auto page = push(std::make_shared<DUVOFreeListVCtrl>());
    // All three pages are loaded first, so the loop covers all 14 books and not just the first 6.
    ASSERT_TRUE(rows(page, 6));
    page->footer()->beginRefreshing();
    ASSERT_TRUE(rows(page, 12));
    page->footer()->beginRefreshing();
    ASSERT_TRUE(rows(page, 14));
    net::HttpClient client;
    for (const auto& book : page->freeListArray()) {
        SCOPED_TRACE(book.bookID);
        const std::string shown = DUVOFreeListCell::wordCountText(book.word);
        // A missing count also gives this text, so a match on it would prove nothing.
        EXPECT_NE(shown, "0万字");
        // Shared with the callback, which may still run after a timed-out wait has left the test;
        // a reference to a local would dangle then.
        auto answer = std::make_shared<std::optional<net::HttpResponse>>();
        net::HttpRequest request;
        request.url = service().baseUrl() + "app/index.php/c/detail/id/" + std::to_string(book.bookID);
        client.start(request, [answer](net::HttpResponse response) { *answer = std::move(response); });
        ASSERT_TRUE(waitFor([&] { return answer->has_value(); }));
        const std::string& detail = (*answer)->body;
        // The separators make the whole number match: without the leading one, "5万字" would also be
        // found inside "125万字".
        EXPECT_NE(detail.find("· " + shown + " ·"), std::string::npos) << detail;
    }
}

TEST_F(FreeListPagesTest, privilegesPageGrowsItsHeaderByTheServicesText)
{
    // The delay keeps the page loading long enough to read the header's initial height before the
    // answer changes it.
    service().queueReply("vip.freebook",
        ScriptedReply::json(Value { { "status", 1 }, { "pageCount", 1 }, { "data", Value::array() } })
            .after(0.3));
    auto page = push(std::make_shared<DUVOVipPowerVCtrl>());
    EXPECT_EQ(page->tableHeaderView()->frame().height(), DUVOVipPowerVCtrl::kInitialHeaderHeight);
    ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
    EXPECT_EQ(page->tableHeaderView()->frame().height(), DUVOVipPowerVCtrl::kHeaderBaseHeight) << "no text";
    EXPECT_FALSE(page->footer());

    auto full = push(std::make_shared<DUVOVipPowerVCtrl>());
    // The queued empty reply is used up, so this page gets the service's own list. rows() takes it
    // because DUVOVipPowerVCtrl is a kind of DUVOFreeListVCtrl.
    ASSERT_TRUE(rows(full, 6));
    EXPECT_FALSE(full->infoListLabel()->text().empty());
    // The base height is what the header had without text; the margin of 30 shows that the text
    // really added room.
    EXPECT_GT(full->tableHeaderView()->frame().height(), DUVOVipPowerVCtrl::kHeaderBaseHeight + 30);
    EXPECT_TRUE(host.findByText("本期VIP免费书单"));
    EXPECT_TRUE(host.findByText("VIP免费专区"));
    settle();
    shoot("vip-privileges-day.png");
}

} // namespace
