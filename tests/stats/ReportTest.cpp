// The main report against the stand-in service over loopback: sessions from
// the app's life-cycle notifications, the 60-second relaunch rule, what a
// report carries and how it travels, and what success and failure do to the
// record files.
#include "tests/stats/StatsFixture.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Keychain.h"
#include "stats/RCDefaultsKeys.h"
#include "stats/RCEncryption.h"
#include "stats/RCNetWork.h"
#include "stats/RCRequestModels.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

using foundation::UserDefaults;
using foundation::Value;
using statsservice::Reply;

namespace {

// Matched as a prefix through linesStartingWith. It appears only while logging is on, which
// StatsFixture::SetUp arranges.
constexpr const char* kSuccessLine = "QuilloSDK_response success!";

// Drives the client through notifications and reads the result from three places: the posts the
// service received, the record files on disk and the lines the client logged. A test waits for an
// outcome line before it looks at the files, because an exchange finishes on the run loop some
// time after launch() or foreground() has returned.
class ReportTest : public statstest::StatsFixture {
protected:
    // Lines that end a main-report exchange, whatever its outcome.
    int reportOutcomes()
    {
        // Adds up the lines seen for four prefixes, so the sum grows by one for an exchange that
        // writes one of them. A new way for a report to end needs its prefix added here, or tests
        // waiting on it will run into the wait's limit.
        return linesStartingWith(kSuccessLine) + linesStartingWith("QuilloSDK_服务器 response error!")
            + linesStartingWith("QuilloSDK_解析基础数据时发生了异常")
            + linesStartingWith("QuilloSDK_网络 response error!");
    }
    // The count runs from the start of the test, since the logged lines are not cleared between
    // exchanges. Waiting for the second report therefore takes 2, not 1.
    bool waitForReportOutcomes(int count)
    {
        return testsupport::waitFor([&] { return reportOutcomes() >= count; });
    }
    // Read from the file at the moment of the call, so a value taken before background() or
    // foreground() does not follow later changes.
    static Value launches() { return RCCommon::getArrayForFilename(RCCommon::kLaunchFileName); }
    static Value terminates() { return RCCommon::getArrayForFilename(RCCommon::kTerminateFileName); }
    // Turns the report's list of actionID and count pairs into one object keyed by id, with counts
    // still as text. A report without "action" gives an empty object, and if an id were listed
    // twice the later count would win.
    static Value actionSet(const Value& report)
    {
        // The action list in a fixed order, for comparison.
        std::map<std::string, std::string> counts;
        for (const auto& action : report.value("action", Value::array()))
            counts[action["actionID"].get<std::string>()] = action["count"].get<std::string>();
        return Value(counts);
    }
};

// Follows two sessions through two reports. The first carries only a launch. Then 30 s in the
// foreground and 61 s away end that session, so the second report carries a new launch next to the
// terminate record of the old session.
TEST_F(ReportTest, launchEventsBackgroundAndRelaunchReachTheService)
{
    start();
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    ASSERT_EQ(service.posts().size(), 1u);
    const auto first = service.posts()[0];
    EXPECT_TRUE(first.signValid);
    EXPECT_EQ(first.project, "reader_ios");
    EXPECT_EQ(first.fieldOrder, (std::vector<std::string> { "data", "project", "sign" }));
    EXPECT_EQ(first.body.rfind("data=", 0), 0u);
    const Value& header = first.report["header"];
    EXPECT_EQ(header["project_name"], statstest::kAppKey);
    EXPECT_EQ(header["channel"], "appstore_V1.3.1");
    EXPECT_EQ(header["os"], "iOS");
    EXPECT_EQ(header["sdk_version"], "1.3");
    EXPECT_EQ(header["start"], "0");
    EXPECT_EQ(header["activate"], "0");
    EXPECT_EQ(header["sys_can_uninstall"], 2);
    EXPECT_EQ(header["resolution"], "750*1334");
    // FakeDevice answers 0.5, which travels as text with two decimals. Its carrier is left empty,
    // which is where the "unknow" below comes from.
    EXPECT_EQ(header["electric_quantity"], "0.50");
    EXPECT_EQ(header["operator"], "unknow");
    EXPECT_FALSE(header.contains("is_pay"));
    EXPECT_EQ(header["local_id"]["idfv"], "0F3C1E52-7A4B-4C11-9D2E-5B6A7C8D9E0F");
    const Value& firstBody = first.report["body"];
    ASSERT_EQ(firstBody["launch"].size(), 1u);
    EXPECT_FALSE(firstBody.contains("terminate"));
    EXPECT_FALSE(first.report.contains("action")); // no clicks yet
    // Kept for the second report: the new launch must carry a different id, while the terminate
    // record must still carry this one.
    const std::string firstSession = firstBody["launch"][0]["session_id"];
    EXPECT_FALSE(exists(RCCommon::kLaunchFileName)); // confirmed, so gone

    VOZivEruva::event("read_back");
    VOZivEruva::event("read_list");
    VOZivEruva::event("read_back");
    advance(30);
    background();
    ASSERT_EQ(terminates().size(), 1u);
    // One second past the 60-second limit, so this return opens a new session. The time away is
    // not part of the duration, which stays at the 30 s spent in front.
    advance(61);
    foreground();
    ASSERT_TRUE(waitForReportOutcomes(2));
    ASSERT_EQ(service.posts().size(), 2u);
    const Value second = report(1);
    ASSERT_EQ(second["body"]["launch"].size(), 1u);
    EXPECT_NE(second["body"]["launch"][0]["session_id"], firstSession);
    ASSERT_EQ(second["body"]["terminate"].size(), 1u);
    const Value& terminate = second["body"]["terminate"][0];
    EXPECT_EQ(terminate["duration"], 30);
    EXPECT_EQ(terminate["session_id"], firstSession);
    EXPECT_EQ(actionSet(second), (Value { { "read_back", "2" }, { "read_list", "1" } }));
    EXPECT_EQ(linesStartingWith(kSuccessLine), 2);

    // Everything sent is confirmed: nothing waits for the next report.
    EXPECT_FALSE(exists(RCCommon::kLaunchFileName));
    EXPECT_FALSE(exists(RCCommon::kTerminateFileName));
    EXPECT_FALSE(exists(RCCommon::kActionOldFileName));
    // Unlike the other record files, the one for new clicks is checked by content and not by
    // absence: it must read as an empty object.
    EXPECT_EQ(RCCommon::getDictionaryForFilename(RCCommon::kActionNewFileName), Value::object());
    EXPECT_EQ(UserDefaults::standard().stringForKey(RCDefaultsKeys::kSessionKey)->size(), 16u);
}

TEST_F(ReportTest, aReportFromThisMachineCarriesNoHardwareAddress)
{
    // This machine's own addresses, as the kernel lists them.
    std::vector<std::string> addresses;
    // With an error code the iterator's constructor does not throw. On a system without this
    // directory the loop simply has no entries, and the kept address added below is still checked.
    std::error_code error;
    for (const auto& link : std::filesystem::directory_iterator("/sys/class/net", error)) {
        auto text = foundation::AtomicFile::read(link.path() / "address").value_or("");
        text = text.substr(0, text.find('\n'));
        // Loopback lists an all-zero address, which identifies no machine and is not worth
        // searching for.
        if (!text.empty() && text != "00:00:00:00:00:00")
            addresses.push_back(text);
    }
    // An address an earlier run kept is dropped too.
    const std::string kept = "52:54:00:12:34:56";
    ASSERT_TRUE(foundation::Keychain::shared().set(RCCommon::kKeychainService, RCCommon::kKeychainMAC, kept));
    addresses.push_back(kept);
    // Takes out the FakeDevice that SetUp installed. Its mac is empty, so with it in place the
    // test would show nothing about what this machine's own addresses lead to.
    RCDevice::setCurrent(nullptr);
    start();
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    ASSERT_EQ(service.posts().size(), 1u);
    const Value local = service.posts()[0].report["header"]["local_id"];
    EXPECT_EQ(local["wmac"], RCDevice::kNoAddress);
    EXPECT_EQ(local["keychain_wmac"], RCDevice::kNoAddress);
    EXPECT_EQ(service.posts()[0].report["header"]["uid"].get<std::string>().rfind('#', 0), 0u);
    // Goes through the session request as well as the data post. The decoded report is searched
    // beside the raw body, because an address inside the encoded data would not show up as plain
    // text there.
    for (const auto& request : service.requests()) {
        std::string sent = request.target + "\n" + request.body + "\n" + request.report.dump();
        std::transform(
            sent.begin(), sent.end(), sent.begin(), [](unsigned char c) { return std::tolower(c); });
        for (auto address : addresses) {
            std::transform(address.begin(), address.end(), address.begin(),
                [](unsigned char c) { return std::tolower(c); });
            // Looks for the address without its colons too: 52:54:00:12:34:56 is also searched for
            // as 525400123456. Both sides are lower-cased first, so the case of the hex digits
            // cannot hide a match.
            std::string bare = address;
            std::erase(bare, ':');
            EXPECT_EQ(sent.find(address), std::string::npos) << address << " in " << request.path;
            EXPECT_EQ(sent.find(bare), std::string::npos) << address << " in " << request.path;
        }
    }
}

// Covers both short cases. Half a second in front leaves no terminate record, and 59 s away
// continues the session: the stretches of 10 s and 20 s on either side end up in one record of 30
// s, with the time away left out.
TEST_F(ReportTest, aReturnWithinAMinuteContinuesTheSession)
{
    start();
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    advance(0.5);
    background(); // under a second in the foreground: nothing is written
    EXPECT_FALSE(exists(RCCommon::kTerminateFileName));

    advance(100);
    foreground();
    ASSERT_TRUE(waitForReportOutcomes(2));
    advance(10);
    background();
    // Read before the return, to compare with the record written at the second background entry.
    // One record with the same id shows that the session went on and was not closed and reopened.
    const std::string session = terminates()[0]["session_id"];
    advance(59);
    foreground();
    EXPECT_EQ(linesStartingWith("QuilloSDK_时间间隔小于60秒,不发送数据"), 1);
    EXPECT_TRUE(RCCommon::isUnderOneMinuteFlagSet());
    advance(20);
    background();
    ASSERT_EQ(terminates().size(), 1u);
    EXPECT_EQ(terminates()[0]["duration"], 30);
    EXPECT_EQ(terminates()[0]["session_id"], session);
    EXPECT_EQ(launches().size(), 0u);
    foundation::RunLoop::drain();
    EXPECT_EQ(service.posts().size(), 2u);
}

// Each way a report can fail keeps every record for the next report.
struct FailedReply {
    // Also becomes the last part of the test's name, so it must be unique in the list and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    Reply reply;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name when a test
    // fails, in place of the raw bytes of the struct.
    friend void PrintTo(const FailedReply& failed, std::ostream* out) { *out << failed.name; }
};

class FailedReportTest : public ReportTest, public ::testing::WithParamInterface<FailedReply> { };

TEST_P(FailedReportTest, failedReportKeepsItsRecordsAndTheNextSendsThem)
{
    // Only the first data post gets this reply. The second finds the queue empty and is answered
    // with the service's normal success, which is why one success line is expected at the end.
    service.queueReply("sendData", GetParam().reply);
    start();
    // Clicked before launch, so the first report already carries it. After the failure the count
    // stays in the old-actions file, apart from clicks made later. The next report adds the two
    // together: 1 kept and 1 new give "2".
    VOZivEruva::event("shelf_edit");
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    EXPECT_EQ(linesStartingWith(kSuccessLine), 0);
    EXPECT_EQ(launches().size(), 1u);
    EXPECT_EQ(
        RCCommon::getDictionaryForFilename(RCCommon::kActionOldFileName), (Value { { "shelf_edit", "1" } }));

    VOZivEruva::event("shelf_edit");
    advance(5);
    background();
    // Exactly 60 s is already enough for a new session; the longest whole-second absence that
    // continues one is 59. That new session is the second of the two launches expected below.
    advance(60);
    foreground();
    ASSERT_TRUE(waitForReportOutcomes(2));
    EXPECT_EQ(linesStartingWith(kSuccessLine), 1);
    const Value second = report(1);
    EXPECT_EQ(second["body"]["launch"].size(), 2u);
    EXPECT_EQ(second["body"]["terminate"].size(), 1u);
    EXPECT_EQ(actionSet(second), (Value { { "shelf_edit", "2" } }));
    EXPECT_FALSE(exists(RCCommon::kLaunchFileName));
    EXPECT_FALSE(exists(RCCommon::kActionOldFileName));
}

// Success needs a JSON object whose code is 111. The cases miss that in turn: another code, an
// error page that is not JSON, an object without a code, and an array that holds 111 but is no
// object.
INSTANTIATE_TEST_SUITE_P(Replies, FailedReportTest,
    ::testing::Values(FailedReply { "otherCode", Reply::code(112) },
        FailedReply { "htmlError", Reply::htmlError() },
        FailedReply { "noCode", Reply::json({ { "msg", "x" } }) },
        FailedReply { "notADictionary", Reply::json(Value::array({ 111 })) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportEncoding, dataTravelsEscapedTwice)
{
    // The first escaping is the report's own, the second the form's.
    const std::string data = RCEncryption::URLEncodedString("ab+c/d==");
    EXPECT_EQ(data, "ab%2Bc%2Fd%3D%3D");
    // The fields go in as sign, project, data and come out sorted by name. Each % of the first
    // escaping turns into %25, so + becomes %2B and then %252B, and reading the form once gives
    // back the report's own escaped text.
    EXPECT_EQ(RCNetWork::formBody({ { "sign", "0f" }, { "project", "reader_ios" }, { "data", data } }),
        "data=ab%252Bc%252Fd%253D%253D&project=reader_ios&sign=0f");
}

// The transport's 20 s are a time without progress, on the run loop's clock:
// a service that takes the request and says nothing fails it there.
TEST_F(ReportTest, aSilentServiceFailsTheExchangeAfterItsTimeWithoutProgress)
{
    service.queueReply("session", Reply::code(111).hold());
    std::optional<net::HttpError> failure;
    RCNetWork::NetWorkWithGetRequestModel(
        RCRequestSessionModel(), nullptr, [&](const net::HttpError& error) { failure = error; });
    // The clock is moved only after the request has arrived. Moved earlier, the idle time could
    // run out while the request was still being sent, and the test would not be about a silent
    // service.
    ASSERT_TRUE(
        testsupport::waitFor([&] { return service.requestCount() >= 1; }, "the request at the service"));
    // 19 s bring no failure yet. The 2 s added below make 21, enough to pass the limit even if the
    // request's own bytes restarted the count up to a second in.
    advance(RCNetWork::kTimeoutSeconds - 1);
    foundation::RunLoop::drain();
    EXPECT_FALSE(failure);
    // The request's own bytes count as progress once, a second after it started at most.
    advance(2);
    ASSERT_TRUE(testsupport::waitFor([&] { return failure.has_value(); }, "the failure"));
    EXPECT_EQ(failure->code, net::kErrorTimedOut);
    EXPECT_EQ(failure->description, "idle: nothing moved for 20 s");
}

TEST_F(ReportTest, aCodeSentAsTextCountsAsSuccess)
{
    // The number 111 sent as the string "111"; the client has to take both forms.
    service.queueReply("sendData", Reply::json({ { "code", "111" } }));
    start();
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    EXPECT_EQ(linesStartingWith(kSuccessLine), 1);
}

TEST_F(ReportTest, aRefusedSessionSendsNoReport)
{
    service.queueReply("session", Reply::code(500));
    start();
    launch();
    ASSERT_TRUE(waitForLine("QuilloSDK_获取session失败，服务器内部原因！"));
    // A report sent on the refusal would still be on its way when the line is written.
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(service.posts().size(), 0u);
    EXPECT_EQ(reportOutcomes(), 0);
    // The cookies of a refused session are kept all the same.
    EXPECT_EQ(UserDefaults::standard().stringForKey(RCDefaultsKeys::kSessionSid)->size(), 16u);
    // The launch record stays on disk, so a later report can still carry it.
    EXPECT_EQ(launches().size(), 1u);
}

TEST_F(ReportTest, recordsWrittenWhileAReportIsInFlightSurviveItsSuccess)
{
    // Holding the answer opens a gap between sending the report and confirming it. Records written
    // in that gap are not in the report, so its success may remove only what was sent and not
    // empty the files.
    service.queueReply("sendData", Reply::code(111).hold());
    start();
    launch();
    // Waits for the post and not for an outcome line, because no such line is written while the
    // answer is held.
    ASSERT_TRUE(waitForPosts(1));
    // While the post waits for its answer: a click and a background entry.
    VOZivEruva::event("read_more");
    advance(5);
    background();
    ASSERT_EQ(terminates().size(), 1u);
    service.releaseHeld();
    ASSERT_TRUE(waitForReportOutcomes(1));
    EXPECT_EQ(linesStartingWith(kSuccessLine), 1);
    EXPECT_EQ(launches().size(), 0u);
    ASSERT_EQ(terminates().size(), 1u);
    EXPECT_EQ(terminates()[0]["duration"], 5);

    advance(60);
    foreground();
    ASSERT_TRUE(waitForReportOutcomes(2));
    ASSERT_EQ(linesStartingWith(kSuccessLine), 2);
    const Value second = report(1);
    EXPECT_EQ(second["body"]["terminate"].size(), 1u);
    EXPECT_EQ(actionSet(second), (Value { { "read_more", "1" } }));
    EXPECT_FALSE(exists(RCCommon::kTerminateFileName));
}

TEST_F(ReportTest, percentSignsInEventIdsNeitherStopNorCorruptTheReport)
{
    start();
    for (const char* id : { "100%", "a%41", "b%zz", "c%FF", "with space" })
        VOZivEruva::event(id);
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    const Value sent = report(0);
    // A report the service could not decode reads as null, so this has to hold before actionSet
    // looks inside it.
    ASSERT_FALSE(sent.is_null()) << "the service could not read the report";
    // Valid escapes are decoded, others stay; spaces go, as the encoding removes them.
    // "%FF" would not decode to UTF-8, so that report text keeps every escape.
    const Value actions = actionSet(sent);
    EXPECT_TRUE(actions.contains("withspace"));
    EXPECT_EQ(linesStartingWith(kSuccessLine), 1);
}

TEST_F(ReportTest, percentEscapesInEventIdsAreDecodedWhenTheyMakeText)
{
    start();
    // The same kinds of id as above but without %FF, so the text decodes. %41 is the letter A and
    // a%41 arrives as aA, while the lone % and %zz are no valid escapes and stay as written.
    for (const char* id : { "100%", "a%41", "b%zz" })
        VOZivEruva::event(id);
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    EXPECT_EQ(actionSet(report(0)), (Value { { "100%", "1" }, { "aA", "1" }, { "b%zz", "1" } }));
}

TEST_F(ReportTest, assistantModeUsesItsPathAndCarriesIsPay)
{
    service.queueReply("sendData", Reply::code(111, { { "is_pay", "1" } }));
    start(false, true);
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    auto posts = service.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts[0].assistant);
    EXPECT_EQ(posts[0].target, "/ios/?_c=log&action=sendData");
    // The report was built before the reply came, so it still says "0". The "1" in the reply is
    // then stored as true, which the last check reads.
    EXPECT_EQ(posts[0].report["header"]["is_pay"], "0");
    EXPECT_TRUE(UserDefaults::standard().boolForKey(RCDefaultsKeys::kIsPay));
}

TEST_F(ReportTest, noSecretReachesTheLog)
{
    start();
    VOZivEruva::event("read_back");
    launch();
    ASSERT_TRUE(waitForReportOutcomes(1));
    const auto posts = service.posts();
    ASSERT_EQ(posts.size(), 1u);
    // Read after the exchange, since the session's sid and key are stored in the course of it.
    // Both are dereferenced without a check, so these lines must stay behind the wait.
    const std::string sid = *UserDefaults::standard().stringForKey(RCDefaultsKeys::kSessionSid);
    const std::string key = *UserDefaults::standard().stringForKey(RCDefaultsKeys::kSessionKey);
    for (const std::string& secret :
        { std::string(statstest::kAppKey), sid, key, posts[0].data, posts[0].sign }) {
        EXPECT_EQ(linesContaining(secret), 0) << secret;
    }
}

} // namespace
