/*
 * Checks what the request builders put on the wire: method, address, parameters and user agent.
 * Most builders are covered by a table of cases that one loop builds, sends to the scripted
 * service and compares with the request recorded there. Separate tests handle what the table
 * cannot express, such as plain form fields, a raw body, store page addresses and builders that
 * return nothing. Builders read shared state (book type, stored account, shelf), so a case sets
 * what it depends on just before it builds.
 */
#include "bookdata/DUVODownloadRequest.h"
#include "bookdata/DUVORequest.h"

#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Settings.h"
#include "shell/Commons.h"
#include "tests/bookdata/BookServiceRequestTest.h"

#include <cmath>

using foundation::Value;

namespace {

// Tells the loop how to send a case. Shared and PerRequest both go through `send` and differ in
// its second argument, false or true; Download goes through `download`, which needs the derived
// request type.
enum class Via { Shared, PerRequest, Download };

// One builder call and the request it must cause. `build` is a function rather than a finished
// request, so the builder runs inside the loop, after the earlier cases, and can set the book type
// or the account first.
struct BuilderCase {
    std::string name;
    std::function<DUVORequest::Pointer()> build;
    Via via;
    std::string method;
    // The target as the service saw it, up to and including "param=" when the
    // value travels in the address; the whole target otherwise.
    std::string target;
    // The decoded "param", or null when the request carries none.
    Value params;
    // Text that follows the encoded param value and so cannot be part of the `target` prefix. The
    // history page needs it: its "&p=3" comes after param. The free list has its "p=2" before
    // param, inside `target`.
    std::string targetSuffix = "";
};

class DUVORequestTest : public BookServiceRequestTest {
protected:
    // Builds the whole table before the first request is sent. Expected values that depend on the
    // device or the clock are therefore read once, here, while the builders read theirs later, in
    // the loop.
    std::vector<BuilderCase> cases()
    {
        // The loop compares parameters as dumped text, so key order and value type both count.
        // These three constants hold the same pair of keys as numbers, as numbers in reverse
        // order, and as strings; 1 and "1" do not match.
        const Value ids { { "passid", kPassid }, { "is_auto_register", 1 } };
        const Value idsBackwards { { "is_auto_register", 1 }, { "passid", kPassid } };
        const Value textIds { { "is_auto_register", "1" }, { "passid", "123" } };
        // Read once and compared with what the builders send later, so `idfaString` has to return
        // the same string on each call.
        const std::string uuid = Commons::idfaString();
        // Whole seconds, rounded down: 1000.9 gives 1000. Two cases compare it exactly,
        // "cloud-shelf add" as a string and "history of one book" as a number, so the clock must
        // not reach the next second between this line and their builds.
        const std::int64_t now
            = static_cast<std::int64_t>(std::floor(foundation::Date::now().timeIntervalSince1970));
        const std::string files = service().baseUrl() + "files/readme.txt";
        // Puts the keys of `first` in front and those of `rest` behind them, which sets the
        // expected order: with({id}, ids) gives id, passid, is_auto_register, while with(ids,
        // {time}) ends in time. `first` is taken by value, so the shared constants stay unchanged.
        auto with = [](Value first, const Value& rest) {
            first.update(rest);
            return first;
        };
        // Common to the cases at the end of the table that send the phone number next to the
        // account.
        auto phone = with(ids, Value { { "phone", kPhone } });

        // A missing optional id is expected as a JSON null, not as an absent key. A null `params`
        // means that no param is sent at all, while the short-password login expects an empty
        // object. The guide choice maps 1 to "boy", 0 to "notDefine" and an unknown 3 to null.
        // Text placed directly in an address is percent-encoded, so the date "a&b=c#d" becomes
        // "a%26b%3Dc%23d" and stays one value.
        return {
            { "shelf sync", [] { return DUVORequest::getDefaultData(); }, Via::Shared, "GET",
                "/app/index.php?c=bookShelf&a=sync&param=", ids },
            { "novel info", [] { return DUVORequest::getBookInfoWithBookID("10001", 0); }, Via::Shared, "GET",
                "/app/index.php?c=book&a=getInfo&param=",
                Value { { "book_id", "10001" }, { "is_auto_register", 1 } } },
            { "printed info by type", [] { return DUVORequest::getBookInfoWithBookID("20001", 1); },
                Via::Shared, "GET", "/app/index.php?c=tushu&a=info&param=",
                Value { { "id", "20001" }, { "is_auto_register", 1 } } },
            { "printed info", [] { return DUVORequest::getTushuInfoWithBookID("20001"); }, Via::Shared, "GET",
                "/app/index.php?c=tushu&a=info&param=", with(Value { { "id", "20001" } }, ids) },
            { "novel catalogue, no chapter id",
                [] {
                    // Type 0 leads to c=book with the key book_id, type 1 to c=tushu with the key
                    // id. The type stays set after the case, so each case that depends on it sets
                    // its own.
                    setBookType(0);
                    return DUVORequest::updateChapterWithBookID("10001", std::nullopt, 0);
                },
                Via::Shared, "GET", "/app/index.php?c=book&a=getChapter&param=",
                with(Value { { "book_id", "10001" }, { "chapter_id", nullptr } }, ids) },
            { "printed catalogue",
                [] {
                    setBookType(1);
                    // The 7 has no counterpart in the expected parameters, so the case would fail
                    // if the builder began to send it.
                    return DUVORequest::updateChapterWithBookID("20001", "2000101", 7);
                },
                Via::Shared, "GET", "/app/index.php?c=tushu&a=chapter&param=",
                with(Value { { "id", "20001" }, { "chapter_id", "2000101" } }, ids) },
            { "batch information",
                [] { return DUVORequest::getBatchChapterDownloadInfoWithBookId("10001", "1000101", 5); },
                Via::Shared, "GET", "/app/index.php?c=book&a=downloadBatchChapters&param=",
                with(Value { { "book_id", "10001" }, { "chapter_id", "1000101" }, { "count", 5 },
                         { "channel", "default" } },
                    textIds) },
            { "novel chapter text",
                [] {
                    setBookType(0);
                    // Asks for the text with is_buy "1". The price case below uses the same
                    // address and differs in sending "0".
                    return DUVORequest::getChapterContentWithBookID("10001", "1000101");
                },
                Via::Shared, "GET", "/app/index.php?c=book&a=getChapterContent&param=",
                with(Value { { "book_id", "10001" }, { "is_buy", "1" }, { "chapter_id", "1000101" } },
                    textIds) },
            { "printed chapter text, no chapter id",
                [] {
                    setBookType(1);
                    // Printed books use other key names for the same facts: id, has_buy and
                    // chapterId in place of book_id, is_buy and chapter_id. The missing chapter id
                    // still travels, as null.
                    return DUVORequest::getChapterContentWithBookID("20001", std::nullopt);
                },
                Via::Shared, "GET", "/app/index.php?c=tushu&a=content&param=",
                with(Value { { "id", "20001" }, { "has_buy", "1" }, { "chapterId", nullptr } }, textIds) },
            { "novel chapter price",
                [] {
                    setBookType(0);
                    // Same target as the chapter text, so the two can be told apart only by the
                    // decoded is_buy.
                    return DUVORequest::getChapterContentInfoWithBookID("10001", "1000103");
                },
                Via::Shared, "GET", "/app/index.php?c=book&a=getChapterContent&param=",
                with(Value { { "book_id", "10001" }, { "is_buy", "0" }, { "chapter_id", "1000103" } },
                    textIds) },
            { "printed chapter price",
                [] {
                    setBookType(1);
                    return DUVORequest::getChapterContentInfoWithBookID("20001", "2000102");
                },
                Via::Shared, "GET", "/app/index.php?c=tushu&a=content&param=",
                with(Value { { "id", "20001" }, { "has_buy", "0" }, { "chapterId", "2000102" } }, textIds) },
            { "printed purchase", [] { return DUVORequest::purchaseTushuWithBookID("20001"); }, Via::Shared,
                "GET", "/app/index.php?c=tushu&a=buy&param=", with(Value { { "id", "20001" } }, ids) },
            { "cloud-shelf delete",
                [] { return DUVORequest::deleteCloudBookWithDeruRavaIDs("60001,60002", std::nullopt); },
                Via::Shared, "POST", "/app/index.php?c=bookShelf&a=delete&param=",
                with(Value { { "url_id", "60001,60002" }, { "tushu_id", nullptr } }, ids) },
            { "cloud-shelf add", [] { return DUVORequest::updateDownloadToCloudShelf("10001"); },
                Via::PerRequest, "GET", "/app/index.php?c=favorite&a=add&param=",
                with(ids, Value { { "book_id", "10001" }, { "time", std::to_string(now) } }) },
            { "mark read, book not on the shelf", [] { return DUVORequest::markBookReadWithBookId("10002"); },
                Via::PerRequest, "GET", "/app/index.php?c=favorite&a=update&param=", ids },
            { "shelf count", [] { return DUVORequest::updateBookNumberToServer(); }, Via::Shared, "POST",
                "/app/index.php?c=bookShelf&a=log",
                with(idsBackwards, Value { { "original", "0" }, { "local", "0" } }) },
            { "history page", [] { return DUVORequest::getRecentReadRecordWithPage(3); }, Via::Shared, "GET",
                "/app/index.php?c=history&a=download&param=", idsBackwards, "&p=3" },
            { "history upload",
                [] { return DUVORequest::uploadRecentReadRecordHistory("[{\"bookId\":\"10001\"}]"); },
                Via::Shared, "POST", "/app/index.php?c=history&a=upload",
                with(idsBackwards, Value { { "history", "[{\"bookId\":\"10001\"}]" }, { "uuid", uuid } }) },
            { "history of one book", [] { return DUVORequest::getRecentReadRecordWithBookID("10001"); },
                Via::Shared, "GET", "/app/index.php?c=history&a=diff&param=",
                with(idsBackwards, Value { { "bookId", "10001" }, { "modified", now } }) },
            { "history clear", [] { return DUVORequest::deleteRecentReadRecord(); }, Via::Shared, "GET",
                "/app/index.php?c=history&a=clear&param=", idsBackwards },
            { "novel package", [] { return DUVODownloadRequest::getChapterPackageWithBookID("10001", 0); },
                Via::Download, "GET", "/app/index.php?c=book&a=getChapterPackage&param=",
                with(Value { { "book_id", "10001" } }, textIds) },
            { "printed package", [] { return DUVODownloadRequest::getChapterPackageWithBookID("20001", 1); },
                Via::Download, "GET",
                "/app/index.php?c=tushu&a=package&param=", with(Value { { "id", "20001" } }, textIds) },
            { "batch package from the service",
                [] {
                    // Without an address the builder falls back to the service's own, and the
                    // book, chapter and count travel in param.
                    return DUVODownloadRequest::getBatchChapterDownloadWithBookId(
                        "10001", std::nullopt, "1000101", 2);
                },
                Via::Download, "GET", "/app/index.php?c=book&a=getBatchChapterDownload&param=",
                with(
                    Value { { "book_id", "10001" }, { "chapter_id", "1000101" }, { "count", 2 } }, textIds) },
            { "batch package from a given address",
                [files] {
                    // A given address is used as it stands: no param is added, and the chapter and
                    // count do not appear in the request. `files` is captured by value because
                    // this function outlives the call to `cases`.
                    return DUVODownloadRequest::getBatchChapterDownloadWithBookId(
                        "10001", files, "1000101", 2);
                },
                Via::Download, "GET", "/files/readme.txt", Value() },
            { "printed package from a reply's link",
                [files] { return DUVODownloadRequest::downloadTushuWithBookID("20001", files); },
                Via::Download, "GET", "/files/readme.txt", Value() },
            { "anonymous registration", [] { return DUVORequest::autoRegister(); }, Via::PerRequest, "POST",
                "/app/index.php?c=login&a=autoRegister",
                Value { { "uuid", uuid }, { "channel", "ios_default" } } },
            { "automatic login reads the keychain",
                [] {
                    // These values have to be stored before `autoLogin` builds its request. 777
                    // and 0 differ from the test account's values, which shows where the builder
                    // reads them. Later cases still expect kPassid and 1, so the stored values
                    // must not leak into the other builders.
                    DUVOApplication& session = DUVOApplication::sharedApplication();
                    // EXPECT rather than ASSERT, because ASSERT returns without a value and this
                    // function has to return a request.
                    EXPECT_TRUE(session.setFolivoPassId(777));
                    EXPECT_TRUE(session.setFolivoToken("keychain-token"));
                    EXPECT_TRUE(session.setIs_auto_register(0));
                    return DUVORequest::autoLogin();
                },
                Via::PerRequest, "POST", "/app/index.php?c=login&a=autoLogin",
                Value { { "passid", 777 }, { "access", "keychain-token" }, { "is_auto_register", 0 },
                    { "uuid", uuid } } },
            { "login", [] { return DUVORequest::accountkavoLoginUserId("reader", "secret1"); },
                Via::PerRequest, "POST", "/app/index.php?c=login&a=login2",
                Value { { "passid", kPassid }, { "username", "reader" }, { "password", "secret1" },
                    { "uuid", uuid }, { "is_auto_register", 1 } } },
            { "login with a short password",
                [] { return DUVORequest::accountkavoLoginUserId("reader", "12345"); }, Via::PerRequest,
                "POST", "/app/index.php?c=login&a=login2", Value::object() },
            { "QQ login", [] { return DUVORequest::qqLogin("qq-token"); }, Via::PerRequest, "POST",
                "/app/index.php?c=login&a=qqLogin2",
                Value { { "passid", kPassid }, { "access_token", "qq-token" }, { "uuid", uuid },
                    { "is_auto_register", 1 }, { "appid", "1104918275" } } },
            { "registration",
                [] { return DUVORequest::accountkavoRegisterUsername("reader", "secret1", "0420"); },
                Via::PerRequest, "POST", "/app/index.php?c=login&a=register2",
                Value { { "username", "reader" }, { "password", "secret1" }, { "uuid", uuid },
                    { "vcode", "0420" }, { "is_auto_register", 1 }, { "passid", kPassid } } },
            { "nickname", [] { return DUVORequest::editNickName("新名字"); }, Via::PerRequest, "POST",
                "/app/index.php?c=login&a=modifyUserInfo",
                Value { { "passid", kPassid }, { "nickname", "新名字" }, { "uuid", uuid },
                    { "is_auto_register", 1 } } },
            { "gender", [] { return DUVORequest::editGender(2); }, Via::PerRequest, "POST",
                "/app/index.php?c=login&a=modifyUserInfo",
                Value {
                    { "passid", kPassid }, { "uuid", uuid }, { "gender", 2 }, { "is_auto_register", 1 } } },
            { "account sync", [] { return DUVORequest::syncUserInfoWithCookie("cookie-1"); }, Via::Shared,
                "GET", "/app/index.php?c=login&a=syncUserInfo&param=",
                Value { { "uuid", uuid }, { "channel", "ios_default" }, { "passid", kPassid },
                    { "cookie", "cookie-1" }, { "is_auto_register", 1 } } },
            { "coin balance", [] { return DUVORequest::updateUserCurrency(); }, Via::PerRequest, "GET",
                "/app/index.php?c=app&a=ajaxUserInfo&param=", ids },
            { "notices", [] { return DUVORequest::feedBackListFromPage("2"); }, Via::Shared, "GET",
                "/app/index.php?c=version&a=notification&page=2", Value() },
            { "common questions", [] { return DUVORequest::getCustomQuestionPage("1"); }, Via::Shared, "GET",
                "/app/index.php?c=version&a=notification&page=1", Value() },
            { "customer-service replies",
                [] { return DUVORequest::feedBackByCustomServiceListFromPage("3"); }, Via::Shared, "GET",
                "/app/index.php?c=version&a=userNotification&param=",
                with(idsBackwards, Value { { "page", "3" } }) },
            { "replies read", [] { return DUVORequest::feedBackRecordUpdate(); }, Via::PerRequest, "GET",
                "/app/index.php?c=version&a=updateUserNotification&param=", idsBackwards },
            { "receipt check at the host root",
                [] { return DUVORequest::postPayDataToServer("receipt-1", "tx-1", "coins_6"); },
                Via::PerRequest, "POST", "/index.php?c=payment&a=initPaymentCheck",
                Value { { "passid", kPassid }, { "receipt_data", "receipt-1" }, { "is_auto_register", 1 },
                    { "orderId", "tx-1" }, { "productIdentifier", "coins_6" } } },
            { "suggestions", [] { return DUVORequest::searchAssociation("雾港 a&b"); }, Via::PerRequest,
                "GET", "/app/index.php?c=book&a=su&wd=%E9%9B%BE%E6%B8%AF%20a%26b", Value() },
            { "hot words", [] { return DUVORequest::searchHotWords(); }, Via::PerRequest, "GET",
                "/app/index.php?c=search&a=hotWords", Value() },
            { "splash without a date", [] { return DUVORequest::requestScreenAdInfo(std::nullopt); },
                Via::PerRequest, "GET",
                "/app/index.php?c=version&a=screen&version=100&sys=ios&modified=", Value() },
            { "menu with a date holding & and #", [] { return DUVORequest::getLeftSideMenuInfo("a&b=c#d"); },
                Via::Shared, "GET",
                "/app/index.php?c=version&a=menu&version=100&sys=ios&modified=a%26b%3Dc%23d", Value() },
            { "score", [] { return DUVORequest::getScore(); }, Via::Shared, "GET",
                "/app/index.php?c=preference&a=getScore", Value() },
            { "tags", [] { return DUVORequest::updateTagWithPtag("3:5,7:1"); }, Via::Shared, "GET",
                "/app/index.php?c=preference&a=ajaxUpdateTag&param=",
                with(ids, Value { { "ptag", "3:5,7:1" } }) },
            { "tags, nothing to upload", [] { return DUVORequest::updateTagWithPtag(""); }, Via::Shared,
                "GET", "/app/index.php?c=preference&a=ajaxUpdateTag&param=", ids },
            { "guide choice", [] { return DUVORequest::uploadGuideChoose(1); }, Via::Shared, "GET",
                "/app/index.php?c=preference&a=apiChooseType&param=",
                with(ids, Value { { "type", "boy" } }) },
            { "guide choice undefined", [] { return DUVORequest::uploadGuideChoose(0); }, Via::Shared, "GET",
                "/app/index.php?c=preference&a=apiChooseType&param=",
                with(ids, Value { { "type", "notDefine" } }) },
            { "guide choice unknown", [] { return DUVORequest::uploadGuideChoose(3); }, Via::Shared, "GET",
                "/app/index.php?c=preference&a=apiChooseType&param=",
                with(ids, Value { { "type", nullptr } }) },
            { "free list", [] { return DUVORequest::getFreeListDataWithPage(2); }, Via::Shared, "GET",
                "/app/index.php?c=vip&a=freebook&p=2&privilege=1&param=", phone },
            { "phone reward state", [] { return DUVORequest::bindingPhoneInfo(); }, Via::Shared, "GET",
                "/app/index.php?c=award&a=canBindPhone&param=", phone },
            { "phone reward", [] { return DUVORequest::bindingPhoneReward(); }, Via::Shared, "GET",
                "/app/index.php?c=award&a=bindPhone&param=", phone },
            { "VIP trial", [] { return DUVORequest::freeExperienceVIP(); }, Via::Shared, "GET",
                "/app/index.php?c=vip&a=apiTrial&param=", phone },
        };
    }
};

// Goes through the table case by case: forget the earlier requests, build, send, then compare the
// one request the service recorded. SCOPED_TRACE adds the case name to a failure message. A failed
// ASSERT ends the whole loop, a failed EXPECT lets the remaining cases run.
TEST_F(DUVORequestTest, everyBuilderReachesTheServiceWithItsPathMethodAndParameters)
{
    for (const BuilderCase& item : cases()) {
        SCOPED_TRACE(item.name);
        // The count and index checks below rely on this: `seen[0]` must belong to the current
        // case.
        service().clearRequests();
        auto request = item.build();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method(), item.method);
        if (item.via == Via::Download) {
            // The table stores base pointers. The cast gives back the type `download` takes, and
            // yields null if a builder returned a plain request.
            auto downloadRequest = std::dynamic_pointer_cast<DUVODownloadRequest>(request);
            ASSERT_TRUE(downloadRequest);
            // The result is ignored on purpose, since the request that reached the service is what
            // counts here.
            download(downloadRequest);
        } else {
            // Requires only that a reply came, whatever its retCode.
            ASSERT_TRUE(send(request, item.via == Via::PerRequest));
        }
        auto seen = service().requests();
        // Exactly one: none would make `seen[0]` invalid, and two would mean the builder or client
        // sent something extra.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, item.method);
        EXPECT_EQ(seen[0].header("User-Agent"), "zivozevazidod webviewversion/100");
        // Tests for null, not for emptiness. The short-password login holds an empty object, so it
        // goes on to the checks below and must send a param that decodes to {}.
        if (item.params.is_null()) {
            EXPECT_EQ(seen[0].target, item.target);
            EXPECT_FALSE(seen[0].hasParam);
            continue;
        }
        // Compares just the start, because the encoded value after "param=" is checked in decoded
        // form further down. For a POST with no "param=" in its `target`, the prefix is the path
        // and query up to the action.
        EXPECT_EQ(seen[0].target.substr(0, item.target.size()), item.target);
        if (!item.targetSuffix.empty()) {
            EXPECT_TRUE(seen[0].target.ends_with(item.targetSuffix)) << seen[0].target;
        }
        EXPECT_TRUE(seen[0].hasParam);
        // Comparing the dumped text makes a changed key order or a number sent as a string fail.
        EXPECT_EQ(seen[0].param.dump(), item.params.dump());
        // A POST carries the single form field param. The cloud-shelf delete is a POST whose
        // address must contain "param=" too, so it has to satisfy both this check and the prefix
        // check.
        if (item.method == "POST") {
            EXPECT_EQ(seen[0].form.size(), 1u);
            EXPECT_TRUE(seen[0].hasFormField("param"));
        }
    }
}

// The table compares the decoded value; this test fixes the raw body, so a change in the encoding
// itself is noticed. The five characters of "12345" are too few for the builder, which then sends
// neither name nor password, while the seven of "secret1" pass in the table.
TEST_F(DUVORequestTest, loginWithAFiveCharacterPasswordSendsTheEmptyObject)
{
    ASSERT_TRUE(send(DUVORequest::accountkavoLoginUserId("reader", "12345"), true));
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), 1u);
    // "%25" is the escape of the percent sign itself, so the value is percent-encoded twice on its
    // way into the form. Dropping one round would change this body.
    EXPECT_EQ(seen[0].body, "param=Th4%253D");
}

// Feedback is the POST that does not wrap its values in param. The text holds a space and an
// ampersand, which would split or alter the form if they were not escaped.
TEST_F(DUVORequestTest, feedbackGoesAsPlainFormFields)
{
    ASSERT_TRUE(send(DUVORequest::feedBackOfMyContent("字太小 & 太暗"), true));
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/app/index.php?c=version&a=feedback");
    EXPECT_FALSE(seen[0].hasParam);
    // Numbers arrive as text in a form. The channel is spelled "ios-default" here, with a hyphen,
    // unlike the "ios_default" that registration sends.
    const std::pair<const char*, const char*> expected[] = {
        { "passid", "123" },
        { "is_auto_register", "1" },
        { "content", "字太小 & 太暗" },
        { "contact", "" },
        { "version", "100" },
        { "channel", "ios-default" },
        { "dpi", "" },
    };
    for (const auto& [name, value] : expected) {
        // Checked apart from the value, because contact and dpi are expected to be empty and an
        // empty value alone would not prove that the field was sent.
        EXPECT_TRUE(seen[0].hasFormField(name)) << name;
        EXPECT_EQ(seen[0].formValue(name), value) << name;
    }
    // Model and system depend on the machine that runs the test, so they only have to be filled
    // in; net has to be present but may be empty.
    EXPECT_FALSE(seen[0].formValue("model").empty());
    EXPECT_FALSE(seen[0].formValue("system").empty());
    EXPECT_TRUE(seen[0].hasFormField("net"));
}

// Counterpart of the table's mark-read case, where book 10002 is not on the shelf and the request
// carries no url_id.
TEST_F(DUVORequestTest, markReadSendsTheShelfBooksUrlId)
{
    RCBookInfoManager::createBooksWithParams(
        Value::array({ Value { { "id", 10001 }, { "url_id", 60001 } } }));
    // The book is not assumed to be on the shelf when the create call returns. Building the
    // request earlier could miss it and leave url_id out.
    ASSERT_TRUE(waitFor([] { return RCBookInfoManager::getBookInfoByBookID("10001") != nullptr; }));
    ASSERT_TRUE(send(DUVORequest::markBookReadWithBookId("10001")));
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), 1u);
    // The number 60001 stored on the shelf goes out as the string "60001", after the account's
    // keys.
    EXPECT_EQ(seen[0].param.dump(),
        (Value { { "passid", kPassid }, { "is_auto_register", 1 }, { "url_id", "60001" } }).dump());
}

// A builder that lacks a usable type, id or content returns a null pointer, so callers have to
// test the result before they send it.
TEST_F(DUVORequestTest, buildersThatCannotMakeARequestAnswerNothing)
{
    // 2 is neither novel nor printed book. The next three builders read it from this setting,
    // while `getBookInfoWithBookID` gets its type as an argument.
    setBookType(2);
    EXPECT_FALSE(DUVORequest::updateChapterWithBookID("10001", "1000101", 0));
    EXPECT_FALSE(DUVORequest::getChapterContentWithBookID("10001", "1000101"));
    EXPECT_FALSE(DUVORequest::getChapterContentInfoWithBookID("10001", "1000101"));
    EXPECT_FALSE(DUVORequest::getBookInfoWithBookID("10001", 2));
    // An empty history and an absent one are treated alike: there is nothing to upload.
    EXPECT_FALSE(DUVORequest::uploadRecentReadRecordHistory(""));
    EXPECT_FALSE(DUVORequest::uploadRecentReadRecordHistory(std::nullopt));
    EXPECT_FALSE(DUVORequest::getRecentReadRecordWithBookID(""));

    // Building a request creates nothing; the download makes its folder.
    EXPECT_FALSE(DUVODownloadRequest::getChapterPackageWithBookID("30001", 2));
    EXPECT_FALSE(std::filesystem::exists(documents() / "Book" / "30001"));
    // An id that is not one path component never names a file.
    EXPECT_FALSE(DUVODownloadRequest::getChapterPackageWithBookID("../30001", 0));
}

TEST_F(DUVORequestTest, storePageAddressesCarryTheUsersParameters)
{
    // The addresses share these parameters whatever the page, since the pages themselves need no
    // further values.
    const Value expected { { "passid", kPassid }, { "is_auto_register", 1 },
        { "uuid", Commons::idfaString() } };
    const std::string base = service().baseUrl();
    // `urlWithSearchKeyWord` returns an address rather than a request, so it is wrapped to fit in
    // the same table as the others.
    net::HttpRequest search;
    // Spaces and tabs at both ends are trimmed and the inner space becomes %20. In "&x=1#top" the
    // signs are escaped to "%26x%3D1%23top", so the keyword can neither add a parameter nor cut
    // the address off at a fragment.
    search.url = DUVORequest::urlWithSearchKeyWord(" \t雾港 来信&x=1#top \t");
    // Rank and category put their parts in the path, as in "/c/rank/param=", while the store front
    // and the search use a query string. In both forms the encoded value comes last, so cutting
    // off the prefix leaves exactly that value.
    const std::pair<net::HttpRequest, std::string> pages[] = {
        { DUVORequest::bookStoreRequset(), base + "app/index.php?c=preference&a=index&param=" },
        { DUVORequest::bookRankRequset(), base + "app/index.php/c/rank/param=" },
        { DUVORequest::bookCategoryRequset(), base + "app/index.php/c/bookStore/a/category/param=" },
        { search,
            base
                + "app/"
                  "index.php?c=search&keyword=%E9%9B%BE%E6%B8%AF%20%E6%9D%A5%E4%BF%A1%26x%3D1%23top&param=" },
    };
    for (const auto& [page, prefix] : pages) {
        SCOPED_TRACE(prefix);
        // Has to be an ASSERT: an address shorter than the prefix would make the `substr` below
        // throw.
        ASSERT_EQ(page.url.substr(0, prefix.size()), prefix);
        auto decoded = RCBookManager::decodeData(page.url.substr(prefix.size()), RCBookManager::xorKey());
        ASSERT_TRUE(decoded);
        // With exceptions switched off, broken JSON parses to a discarded value that does not
        // equal `expected`, so it fails here instead of throwing.
        EXPECT_EQ(Value::parse(*decoded, nullptr, false), expected);
    }
}

TEST_F(DUVORequestTest, userAgentAndItsRequestHeaderAgree)
{
    // A null value passed as parameters must come back as an empty object, so code that reads
    // `paramDic` can treat it as an object without a null test.
    auto request = DUVORequest::getRequestWithPath("http://127.0.0.1/x", Value());
    EXPECT_TRUE(request->paramDic().is_object());
    EXPECT_TRUE(request->paramDic().empty());
    EXPECT_EQ(request->userAgent(), "zivozevazidod webviewversion/100");
    // The header is compared with the getter, so the two cannot drift apart when the user agent
    // changes.
    EXPECT_EQ(request->request().header("User-Agent"), request->userAgent());
}

} // namespace
