/*
 * Drives the feedback page and the my-feedback page against a scripted book service, from typing
 * and sending a message to reading its answer, paging, failures and the unread mark. Tests queue a
 * reply for a route before the action that requests it, wait for the page to change, then compare
 * the page, the recorded requests and the messages shown to the user. Routes without a queued
 * reply are answered by the service itself, so sent messages come back in later lists. Two tests
 * leave the pages aside and check the parsing of reply markup and of list replies directly.
 */
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/ProgressHUD.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "sidemenu/DUVOFeedBackCell.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "sidemenu/DUVOMyFeedBackViewController.h"
#include "sidemenu/ReplyText.h"
#include "tests/sidemenu/SideMenuFixture.h"

#include <algorithm>

using bookservice::ScriptedReply;
using foundation::Value;

// Adds helpers that look at the service from outside the pages: what was requested, what it counts
// as unread, and made-up lists for it to return.
class FeedbackTest : public SideMenuFixture {
protected:
    // The requests of a route, in order.
    std::vector<bookservice::RecordedRequest> requestsOf(const std::string& route)
    {
        std::vector<bookservice::RecordedRequest> found;
        for (const auto& request : service().requests())
            if (request.c + "." + request.a == route)
                found.push_back(request);
        return found;
    }
    // The unread count the service reports for the signed-in user.
    std::int64_t unreadOnService()
    {
        // Empty means no answer yet, while -1 means an answer without a usable count. Setting -1
        // first lets the wait end on a failed reply too: a null response gives -1, a data.message
        // of 1 gives 1.
        std::optional<std::int64_t> unread;
        DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
            DUVORequest::updateUserCurrency(), [&](std::shared_ptr<DUVOResponse> response) {
                const Value* reply = response ? response->objectData() : nullptr;
                unread = -1;
                if (reply && reply->contains("data") && (*reply)["data"].is_object())
                    unread = (*reply)["data"].value("message", std::int64_t { -1 });
            });
        EXPECT_TRUE(waitFor([&] { return unread.has_value(); }));
        return unread.value_or(-1);
    }
    // Sends `count` messages as the app does, one after another.
    void sendMessages(int count)
    {
        MessagesModel model;
        for (int i = 1; i <= count; ++i) {
            // A new flag for each message: the next one is sent after the last was accepted, so
            // the service receives them in number order.
            bool sent = false;
            model.sendMessage(
                "第" + std::to_string(i) + "条留言", [&] { sent = true; }, nullptr);
            ASSERT_TRUE(waitFor([&] { return sent; }));
        }
    }
    std::shared_ptr<ui::ProgressHUD> hudOn(ui::ViewController& page)
    {
        // The newest indicator is taken when several are on the page. Null means none is left,
        // which tests use to see that it went away.
        auto huds = ui::ProgressHUD::allOn(*page.view());
        return huds.empty() ? nullptr : huds.back();
    }
    // Builds a list reply in the service's shape. Ids restart at 1 on each call, so pages queued
    // from it repeat the same ids, and totalPage is free of the item count.
    static Value listReply(int items, int totalPage, const std::string& reply = "<p>答复</p>")
    {
        Value list = Value::array();
        for (int i = 0; i < items; ++i)
            list.push_back(Value { { "id", std::to_string(i + 1) },
                { "content", "留言" + std::to_string(i + 1) }, { "add_time", "2026-12-01 10:00:00" },
                { "reply", reply }, { "reply_time", "2026-12-01 11:00:00" }, { "nickname", "读者" } });
        return Value { { "status", 1 },
            { "data", Value { { "pageSize", 20 }, { "totalPage", totalPage }, { "list", list } } } };
    }
};

TEST_F(FeedbackTest, aMessageIsSentAnsweredShownAsABubblePairAndMarkedRead)
{
    auto user = signIn(true);
    auto page = std::make_shared<DUVOFeedbackVCtrl>();
    auto navigation = show(page);
    // The common questions load with the page: the gap row, the title row, five questions.
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 5; }));
    settle();
    EXPECT_FALSE(page->header()->isRefreshing());
    EXPECT_EQ(page->tableView()->numberOfRows(0), 7);
    // Heights are kept per table row, the gap and title rows included, so there are 7 for 5
    // questions.
    EXPECT_EQ(page->cellHeight().size(), 7u);
    EXPECT_FALSE(page->footerShown());

    const std::string text = "书架上的书能按名字排吗？";
    ASSERT_TRUE(host.tap(*page->feedBackTextView()));
    host.typeText(text);
    EXPECT_TRUE(page->backTextView()->isHidden());
    // The text has 12 characters, the full-width question mark included: 200 - 12 = 188.
    EXPECT_EQ(page->remainTextLable()->text(), "还可以输入188字");
    ASSERT_TRUE(host.tap(*page->feedBackButton()));
    ASSERT_TRUE(
        waitFor([&] { return hudOn(*page) && hudOn(*page)->labelText() == DUVOFeedbackVCtrl::kSent; }));
    // A successful send empties the input, brings the hint behind it back and restores the full
    // count of 200.
    EXPECT_EQ(page->feedBackTextView()->text(), "");
    EXPECT_FALSE(page->backTextView()->isHidden());
    EXPECT_EQ(page->remainTextLable()->text(), "还可以输入200字");
    // Gives the sent notice time to go away by itself; the next check expects no indicator at all.
    settle(1.5);
    EXPECT_EQ(hudOn(*page), nullptr);
    const auto sent = requestsOf("version.feedback");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].formValue("content"), text);
    EXPECT_EQ(sent[0].formValue("passid"), "900001");
    EXPECT_EQ(sent[0].formValue("channel"), "ios-default");
    // Both halves matter: the field has to be in the form and has to be empty. A form that leaves
    // it out does not pass.
    EXPECT_TRUE(sent[0].hasFormField("contact") && sent[0].formValue("contact").empty());
    EXPECT_TRUE(sent[0].hasFormField("dpi") && sent[0].formValue("dpi").empty());
    EXPECT_FALSE(sent[0].hasParam);

    // The service answered at once: one unread reply, the red dot on "客服回复".
    user->message = unreadOnService();
    // The count is fetched and put on the user by hand here; the red dot below depends on it being
    // above zero.
    ASSERT_EQ(user->message, 1);
    // The page was on screen before the count changed, so its appearing is repeated by hand to
    // make it look at the count again.
    page->viewWillAppear(false);
    EXPECT_TRUE(host.findByTag(NavigationLook::kRedDotTag));
    ASSERT_TRUE(host.tapText(DUVOFeedbackVCtrl::kReplyButton));
    settle();
    auto mine = std::dynamic_pointer_cast<DUVOMyFeedBackViewController>(top());
    ASSERT_TRUE(mine);
    ASSERT_TRUE(waitFor([&] { return mine->dataArray().size() == 1; }));
    settle();
    auto cell = std::dynamic_pointer_cast<DUVOFeedBackCell>(mine->tableView()->cellForRow({ 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->feedBackLable()->text(), text);
    EXPECT_EQ(cell->feedBackUserLable()->text(), "读者900001");
    // 16 characters is the length of a date and time down to the minute, such as 2026-12-01 10:00,
    // so no seconds are shown.
    EXPECT_EQ(cell->feedBackTimeLable()->text().size(), 16u);
    ASSERT_FALSE(cell->replyView()->isHidden());
    EXPECT_EQ(cell->replyView()->replyText()->text(), "您好，我们已收到您的反馈，谢谢您的支持！");
    EXPECT_FALSE(cell->replyView()->editor()->isHidden());
    EXPECT_GT(cell->replyView()->bgView()->frame().height(), 40);
    // The reply sits under the message, inside the row.
    const ui::Rect bubble = cell->replyView()->frame();
    EXPECT_GE(bubble.y(), cell->feedBackLable()->frame().maxY());
    EXPECT_LE(bubble.y() + cell->replyView()->bgView()->frame().height(), mine->cellHeight()[0]);

    // Read once the page opened: on the device and on the service.
    ASSERT_TRUE(waitForRoute("version.updateUserNotification"));
    // The local count drops to 0 without a new fetch of the user; the line after asks the service
    // for its own count, so the two are checked apart.
    EXPECT_EQ(user->message, 0);
    EXPECT_EQ(unreadOnService(), 0);
    // Going back makes the feedback page appear again, and with a count of 0 the dot has to be
    // gone.
    navigation->popViewController(false);
    settle();
    EXPECT_FALSE(host.findByTag(NavigationLook::kRedDotTag));

    // Opening it again with nothing unread sends no second read mark.
    ASSERT_TRUE(host.tapText(DUVOFeedbackVCtrl::kReplyButton));
    settle();
    // Waits for the second list request before counting read marks, so the count is taken after
    // the reopened page has begun its work.
    ASSERT_TRUE(waitForRoute("version.userNotification", 2));
    EXPECT_EQ(requestsOf("version.updateUserNotification").size(), 1u);
}

// Pages are loaded in two ways: the second by starting the footer directly, the third by dragging
// the list as a user would.
TEST_F(FeedbackTest, fortyFiveMessagesPageInTwentyAtATime)
{
    signIn(true);
    sendMessages(45);
    auto page = std::make_shared<DUVOMyFeedBackViewController>();
    show(page);
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 20; }));
    EXPECT_TRUE(page->footerShown());
    // The start index is the number of the page to ask for next, kept as text: 2 after the first
    // page, 3 after the second.
    EXPECT_EQ(page->startIndex(), "2");
    page->footer()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 40; }));
    EXPECT_TRUE(page->footerShown());
    EXPECT_EQ(page->startIndex(), "3");
    // The last page comes with a pull past the end of the list.
    settle();
    const ui::Point from = host::HeadlessHost::centerOf(*page->tableView());
    // Each round drags 400 points upwards and lets the page settle. The limit of 40 rounds ends
    // the loop even if no page comes; the wait below then reports it.
    for (int i = 0; i < 40 && page->dataArray().size() < 45; ++i) {
        host.drag(from, { from.x, from.y - 400 }, 8, 0.1);
        settle(0.2);
    }
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 45; }));
    // The third page brings the last 5 of 45, so the footer goes away.
    EXPECT_FALSE(page->footerShown());
    EXPECT_EQ(page->dataArray().front().feedback, "第1条留言");
    EXPECT_EQ(page->dataArray().back().feedback, "第45条留言");
    EXPECT_EQ(page->cellHeight().size(), 45u);
    std::vector<std::string> pages;
    for (const auto& request : requestsOf("version.userNotification"))
        pages.push_back(request.param.value("page", ""));
    // Each page number appears once and in order. A drag that asked for a page twice would add an
    // entry here.
    EXPECT_EQ(pages, (std::vector<std::string> { "1", "2", "3" }));
}

TEST_F(FeedbackTest, theLoadMoreRowStopsAtTheLastPageAndAtTwoHundredItems)
{
    signIn(true);
    // A full first page that is also the last one.
    service().queueReply("version.userNotification", ScriptedReply::json(listReply(20, 1)));
    auto single = std::make_shared<DUVOMyFeedBackViewController>();
    show(single);
    ASSERT_TRUE(waitFor([&] { return single->dataArray().size() == 20; }));
    // 20 items fill a page, yet totalPage is 1: the footer follows the page count the service
    // gives, not the size of the page.
    EXPECT_FALSE(single->footerShown());

    // A service that always has more: ten pages, then no more asking.
    for (int i = 0; i < 10; ++i)
        service().queueReply("version.userNotification", ScriptedReply::json(listReply(20, 99)));
    auto page = std::make_shared<DUVOMyFeedBackViewController>();
    show(page);
    // Each round checks one loaded page and then asks for the next. With totalPage at 99, the
    // footer can only vanish at 200 because of the item limit.
    for (std::size_t loaded = 20; loaded <= 200; loaded += 20) {
        ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == loaded; })) << loaded;
        EXPECT_EQ(page->footerShown(), loaded < 200) << loaded;
        if (loaded < 200)
            page->footer()->beginRefreshing();
    }
    // One request from the single-page list and ten from the long one.
    EXPECT_EQ(requestsOf("version.userNotification").size(), 11u);
}

TEST_F(FeedbackTest, aReplyKeepsOnlyItsTextAndSimpleStyling)
{
    // A span gives location, length, bold and strikethrough over the plain text, counted in UTF-16
    // units and not in bytes.
    struct Case {
        const char* html;
        const char* text;
        std::vector<ReplyText::Span> spans;
    };
    // In the first case three characters stand before the bold pair, so its span is 3, 2. In the
    // emoji case the emoji takes two units, so the bold character starts at 2. Runs of spaces
    // shrink to one, blocks are parted by a line break, and the contents of script, style, title
    // and iframe are dropped.
    const Case cases[] = {
        { "<p>您好，<b>谢谢</b>！</p>", "您好，谢谢！", { { 3, 2, true, false } } },
        { "<strong>粗</strong><del>旧</del>新", "粗旧新", { { 0, 1, true, false }, { 1, 1, false, true } } },
        { "一<br>二<br/>三", "一\n二\n三", {} },
        { "<p>one</p>\n  <p>two   words</p>", "one\ntwo words", {} },
        { "&lt;b&gt; &amp; &#x4F60;", "<b> & 你", {} },
        { "<script>alert(1)</script><style>p{color:red}</style><title>t</title>只有这句", "只有这句", {} },
        { "<img src=\"http://example.invalid/a.png\" alt=\"图\">看<iframe src=\"x\">框</iframe>图", "看图",
            {} },
        { "<p>未闭合<b>的标签", "未闭合的标签", { { 3, 3, true, false } } },
        { "😀<b>好</b>", "😀好", { { 2, 1, true, false } } },
        { "", "", {} },
        { "<p>  </p>", "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        const ReplyText reply = ReplyText::parse(c.html);
        EXPECT_EQ(reply.text, c.text);
        // Stops on a different number of spans, since the loop below indexes both lists by the
        // same counter.
        ASSERT_EQ(reply.spans.size(), c.spans.size());
        for (std::size_t i = 0; i < c.spans.size(); ++i) {
            EXPECT_EQ(reply.spans[i].location, c.spans[i].location);
            EXPECT_EQ(reply.spans[i].length, c.spans[i].length);
            EXPECT_EQ(reply.spans[i].bold, c.spans[i].bold);
            EXPECT_EQ(reply.spans[i].strikethrough, c.spans[i].strikethrough);
        }
    }
    // Nesting deeper than any stack would hold: read as far as the parser's
    // depth limit lets it, without a crash.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    deep += "底";
    const std::string text = ReplyText::parse(deep).text;
    // Both outcomes are accepted, the text or nothing; leftover tags or a partial character would
    // fail.
    EXPECT_TRUE(text.empty() || text == "底") << text;
}

TEST_F(FeedbackTest, aReplyWithMarkupFetchesNothing)
{
    signIn(true);
    // The addresses point at the test's own service and share the word spy, so a fetch of any of
    // them would be recorded among its requests.
    const std::string base = service().baseUrl() + "files/spy";
    const std::string reply = "<!DOCTYPE html SYSTEM \"" + base + ".dtd\"><p>请看<img src=\"" + base
        + ".png\"><b>说明</b></p><link rel=\"stylesheet\" href=\"" + base + ".css\"><script src=\"" + base
        + ".js\">document.write('x')</script><style>@import url(" + base
        + "-import.css);</style><iframe src=\"" + base + ".html\"></iframe><object data=\"" + base
        + ".swf\"></object><video poster=\"" + base + "-poster.png\"></video><a href=\"" + base
        + "-link\">链接</a><p style=\"background:url(" + base + "-bg.png)\">完</p>";
    // The same markup goes to both routes, one read by the feedback page and one by the
    // my-feedback page.
    service().queueReply("version.notification", ScriptedReply::json(listReply(1, 1, reply)));
    service().queueReply("version.userNotification", ScriptedReply::json(listReply(1, 1, reply)));
    auto page = std::make_shared<DUVOFeedbackVCtrl>();
    auto navigation = show(page);
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 1; }));
    settle();
    // Rows 0 and 1 are the gap and the title, so the first question is in row 2.
    auto cell = std::dynamic_pointer_cast<DUVOFeedBackCell>(page->tableView()->cellForRow({ 0, 2 }));
    ASSERT_TRUE(cell);
    // The text of the paragraph, the bold part and the link stays, with a line break between
    // blocks. Script, style and frame contents leave nothing behind.
    EXPECT_EQ(cell->replyView()->replyText()->text(), "请看说明\n链接\n完");
    // On this page the entry is a common question: its reply time is hidden and a fixed name
    // stands in place of the user, although the reply carries both.
    EXPECT_TRUE(cell->replyView()->replyTime()->isHidden());
    EXPECT_EQ(cell->feedBackUserLable()->text(), DUVOFeedBackCell::kQuestionUser);
    navigation->pushViewController(std::make_shared<DUVOMyFeedBackViewController>(), false);
    settle();
    ASSERT_TRUE(waitForRoute("version.userNotification"));
    settle();
    // The page is drawn too before the requests are searched, so a fetch started by drawing would
    // also be caught.
    shoot("feedback_markup_reply");
    // Nothing the reply names was asked for.
    for (const auto& request : service().requests())
        EXPECT_EQ(request.target.find("spy"), std::string::npos) << request.target;
}

TEST_F(FeedbackTest, everyFailedRequestTakesItsIndicatorDownAndSaysSo)
{
    signIn(true);
    // The common questions: refused, then a server error, each said once; the pull-down stops.
    service().queueReply(
        "version.notification", ScriptedReply::json(Value { { "status", 0 }, { "msg", "服务维护中" } }));
    auto page = std::make_shared<DUVOFeedbackVCtrl>();
    auto navigation = show(page);
    ASSERT_TRUE(waitFor([&] { return !page->header()->isRefreshing(); }));
    settle();
    // The counts in this test run over everything shown since it began, so they grow with each
    // failed load: 1, 2, 3, then 4.
    EXPECT_EQ(std::count(shown.texts().begin(), shown.texts().end(), DUVOFeedbackVCtrl::kLoadFailed), 1);
    // With no questions loaded one row is left, against seven when five have arrived.
    EXPECT_EQ(page->tableView()->numberOfRows(0), 1);
    service().queueReply("version.notification", ScriptedReply::statusCode(500));
    page->header()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return !page->header()->isRefreshing(); }));
    EXPECT_EQ(std::count(shown.texts().begin(), shown.texts().end(), DUVOFeedbackVCtrl::kLoadFailed), 2);
    settle(1.5);
    // A list that times out is told as no network.
    service().queueReply("version.notification", ScriptedReply::stalled());
    page->header()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] {
        // The reply never comes, so each poll moves the clock on by 5 seconds until the request
        // times out.
        host.advance(5);
        return !page->header()->isRefreshing();
    }));
    // A timeout has its own wording, so the count of failed loads stays at 2.
    EXPECT_EQ(shown.texts().back(), Commons::kNoNetworkMessage);
    settle(1.5);

    // A send refused by the service, and one that meets a server error.
    for (auto reply : { ScriptedReply::json(Value { { "status", 0 }, { "message", "太频繁" } }),
             ScriptedReply::statusCode(502) }) {
        // Queued inside the loop, so each send meets its own failure: first a refusal with status
        // 0, then a 502.
        service().queueReply("version.feedback", reply);
        ASSERT_TRUE(host.tap(*page->feedBackTextView()));
        host.typeText("留言");
        ASSERT_TRUE(host.tap(*page->feedBackButton()));
        ASSERT_TRUE(waitFor(
            [&] { return hudOn(*page) && hudOn(*page)->labelText() == DUVOFeedbackVCtrl::kSendFailed; }));
        settle(1.5);
        EXPECT_EQ(hudOn(*page), nullptr);
        // A failed send keeps what the user typed. The test clears it itself, so the next round
        // types into an empty input.
        EXPECT_FALSE(page->feedBackTextView()->text().empty());
        page->feedBackTextView()->setText("");
    }

    // Offline: nothing is sent and the user is told.
    net::Reachability::setOverride(false);
    page->feedBackTextView()->setText("留言");
    // The handler is called directly; the notice has to be there when it returns, with no waiting
    // indicator put up.
    page->feedBackButtonDidClick();
    EXPECT_EQ(shown.texts().back(), DUVOFeedbackVCtrl::kNoNetwork);
    EXPECT_EQ(hudOn(*page), nullptr);
    // The override holds for the whole process, so it is put back before the requests that follow.
    net::Reachability::setOverride(true);

    // The user's messages: a failed first page drops the loading indicator and
    // stops scrolling; a failed next page stops the footer; a failed read mark is said.
    auto user = DUVOApplication::sharedApplication().user();
    // An unread count above zero is what makes the page send the read mark, whose failure is
    // queued below.
    user->message = 2;
    service().queueReply("version.userNotification", ScriptedReply::statusCode(500));
    service().queueReply("version.updateUserNotification", ScriptedReply::statusCode(500));
    auto mine = std::make_shared<DUVOMyFeedBackViewController>();
    navigation->pushViewController(mine, false);
    settle();
    ASSERT_TRUE(waitFor([&] { return !mine->isLoading(); }));
    ASSERT_TRUE(waitForRoute("version.updateUserNotification"));
    // The request being recorded does not mean its failure has been handled, so the notice itself
    // is waited for.
    ASSERT_TRUE(waitFor([&] {
        return std::count(shown.texts().begin(), shown.texts().end(),
                   DUVOMyFeedBackViewController::kReadRecordFailed)
            == 1;
    }));
    settle();
    auto indicator = PageHelpers::kActivityIndicatorView(*mine);
    // The indicator counts as gone if it cannot be found, is hidden, or has been taken off its
    // parent view.
    EXPECT_TRUE(!indicator || indicator->isHidden() || !indicator->superview());
    EXPECT_FALSE(mine->tableView()->isScrollEnabled());
    EXPECT_EQ(std::count(shown.texts().begin(), shown.texts().end(), DUVOFeedbackVCtrl::kLoadFailed), 3);

    // Replies to one route are used in the order queued: page 1 of 3 succeeds, then the next page
    // fails.
    service().queueReply("version.userNotification", ScriptedReply::json(listReply(20, 3)));
    service().queueReply("version.userNotification", ScriptedReply::statusCode(500));
    mine->headerRereshing();
    ASSERT_TRUE(waitFor([&] { return mine->dataArray().size() == 20; }));
    mine->footer()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] { return !mine->footer()->isRefreshing(); }));
    // A failed next page leaves the 20 loaded items in place and keeps the footer, so the user can
    // pull again.
    EXPECT_EQ(mine->dataArray().size(), 20u);
    EXPECT_TRUE(mine->footerShown());
    EXPECT_EQ(std::count(shown.texts().begin(), shown.texts().end(), DUVOFeedbackVCtrl::kLoadFailed), 4);
}

TEST_F(FeedbackTest, theInputHoldsTwoHundredCharactersAndCountsWhatIsTyped)
{
    signIn(false);
    auto page = std::make_shared<DUVOFeedbackVCtrl>();
    show(page);
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 5; }));
    // Empty: said, nothing sent.
    page->feedBackButtonDidClick();
    EXPECT_EQ(shown.texts().back(), DUVOFeedbackVCtrl::kEmptyInput);
    // Checks the service's record as well as the notice, so an empty message that was sent all the
    // same would fail.
    EXPECT_TRUE(requestsOf("version.feedback").empty());
    settle(1.5);

    ASSERT_TRUE(host.tap(*page->feedBackTextView()));
    std::string pasted;
    for (int i = 0; i < 250; ++i)
        pasted += "字";
    host.typeText(pasted);
    // 250 characters are typed and 200 stay. The length is measured in UTF-16 units, because the
    // size of the string counts bytes and would give 600.
    EXPECT_EQ(foundation::Unicode::toUtf16(page->feedBackTextView()->text()).size(), 200u);
    EXPECT_EQ(page->remainTextLable()->text(), "还可以输入0字");
    // The number is orange, the words keep the label's grey.
    EXPECT_EQ(page->remainTextLable()->colorAt(5), ui::Color::fromHex("#ff9f51").value());
    EXPECT_EQ(page->remainTextLable()->colorAt(0), ui::Color::white(0.6));

    // While an input method composes, nothing is cut and the composed text is not counted.
    page->feedBackTextView()->setText("你好");
    // The caret goes to the end before composing starts, so the composed letters follow the two
    // finished characters.
    page->feedBackTextView()->setSelectedRange({ 2, 0 });
    page->feedBackTextView()->setMarkedText("shijie");
    // The change method is called by hand after text is set in code. The result is 200 - 2 = 198:
    // the six composed letters are left out.
    page->textViewDidChange(*page->feedBackTextView());
    EXPECT_EQ(page->remainTextLable()->text(), "还可以输入198字");
    page->feedBackTextView()->setText(pasted);
    page->feedBackTextView()->setSelectedRange({ 200, 0 });
    page->feedBackTextView()->setMarkedText("ab");
    page->textViewDidChange(*page->feedBackTextView());
    // 250 characters plus the two composed letters make 252. Cutting to 200 while composing would
    // disturb the input method's text.
    EXPECT_EQ(foundation::Unicode::toUtf16(page->feedBackTextView()->text()).size(), 252u);
    // Ends the composing before the input is emptied, so the key test below starts from plain,
    // unmarked text.
    page->feedBackTextView()->unmarkText();
    page->feedBackTextView()->setText("");
    page->textViewDidChange(*page->feedBackTextView());

    // A line break closes the keyboard instead.
    ASSERT_TRUE(host.tap(*page->feedBackTextView()));
    host.typeText("\n");
    // Editing has ended and the text is still empty: the line break was taken as a command and not
    // inserted.
    EXPECT_FALSE(page->feedBackTextView()->isEditing());
    EXPECT_EQ(page->feedBackTextView()->text(), "");
}

TEST_F(FeedbackTest, theMenuFeedbackActionOpensTheFeedbackPage)
{
    signIn(true);
    auto menu = std::make_shared<DUVOLeftSideVCtrl>();
    show(menu);
    menu->gotoFeedbackAction();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVOFeedbackVCtrl>(top()));
    // The notice for an action that has no page yet must not appear: the menu opens the page
    // itself.
    EXPECT_EQ(std::count(shown.texts().begin(), shown.texts().end(),
                  std::string("问题反馈") + SideMenuLinks::kNotBuiltSuffix),
        0);
}

// Parses replies without a page or the network, including shapes that differ from the usual one.
TEST_F(FeedbackTest, aListReplyIsReadAsTheServiceWritesIt)
{
    struct Case {
        const char* name;
        Value reply;
        bool success;
        std::size_t items;
        std::int32_t totalPage;
    };
    // Numbers may come as text, so status "1" and totalPage "3" are read like 1 and 3. A missing
    // data part is still a success, with no items. From 1, "x", null and one object only the
    // object becomes an item, and a reply that is an array is a failure.
    const Case cases[] = {
        { "status as text",
            Value::parse(R"({"status":"1","data":{"pageSize":20,"totalPage":"3","list":[{"id":7}]}})"), true,
            1, 3 },
        { "no data", Value::parse(R"({"status":1})"), true, 0, 0 },
        { "refused", Value::parse(R"({"status":0,"msg":"参数错误"})"), false, 0, 0 },
        { "elements that are not objects",
            Value::parse(R"({"status":1,"data":{"totalPage":1,"list":[1,"x",null,{"content":"a"}]}})"), true,
            1, 1 },
        { "not an object", Value::parse(R"([1,2])"), false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageResponseVo vo = MessageResponseVo::initWithDic(c.reply);
        EXPECT_EQ(vo.isSuccess, c.success);
        EXPECT_EQ(vo.dataArray.size(), c.items);
        EXPECT_EQ(vo.totalPage, c.totalPage);
    }
    // Index 2 is the refused case, so this line depends on the order of the table above.
    EXPECT_EQ(MessageResponseVo::initWithDic(cases[2].reply).error, "参数错误");
    const FeedBackMessage item = FeedBackMessage::fromDictionary(
        Value::parse(R"({"id":12,"content":"问","nickname":"读者乙","reply":"","sts":"1"})"));
    // The id arrives as the number 12 and is kept as text; the nickname ends up in area. Fields
    // the reply lacks stay unset, unlike the empty reply text, which is set.
    EXPECT_EQ(item.feedbackId, "12");
    EXPECT_EQ(item.area, "读者乙");
    EXPECT_FALSE(item.ip);
    EXPECT_FALSE(item.reply_time);

    // An empty reply adds its 45 points on the feedback page (a reply is there)
    // but not on the my-feedback page (it has no text).
    const double width = 375;
    FeedBackMessage message = item;
    // The last argument picks the rule for a reply's room: true adds it when a reply is set, even
    // an empty one; false needs text in it. The empty reply here gives the plain height with false
    // and 45 more with true.
    const double bare = DUVOFeedBackCell::rowHeight(message, width, false);
    EXPECT_EQ(DUVOFeedBackCell::rowHeight(message, width, true), bare + 45);
    // With the reply unset instead of empty, even the first rule adds nothing.
    message.reply.reset();
    EXPECT_EQ(DUVOFeedBackCell::rowHeight(message, width, true), bare);
    message.reply = "<p>答</p>";
    // A reply with text takes its own height on top of the fixed 45 points, so the row is higher
    // than both together.
    EXPECT_GT(DUVOFeedBackCell::rowHeight(message, width, false), bare + 45);
}

// Covers the order in which the list arrives while the page is loaded but not shown, so the
// pull-down row has to be closed off screen.
TEST_F(FeedbackTest, pullDownRowPutAwayWhenTheListCameBeforeThePageShowed)
{
    signIn(true);
    auto page = std::make_shared<DUVOFeedbackVCtrl>();
    page->view(); // loads, and asks for the list, before the page is on screen
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 5; }));
    EXPECT_FALSE(page->header()->isRefreshing());
    show(page);
    settle();
    auto table = page->tableView();
    // The table rests at its top and keeps no extra inset, so the closed pull-down row leaves no
    // gap above the first row.
    EXPECT_EQ(table->contentOffset().y, table->minimumOffset().y);
    EXPECT_EQ(table->contentInset().top, 0);
}
