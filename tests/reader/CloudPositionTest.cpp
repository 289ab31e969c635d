// The reading screen's check against the reading record the book service
// keeps: which records are offered, and what the two answers do, against the
// stand-in's stored positions over HTTP.
#include "tests/reader/ReadingScreenFixture.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "readinghistory/RecentReadDataHelper.h"
#include "readinghistory/RecentReadManager.h"
#include "tests/support/Exchanges.h"
#include "tests/support/TestHome.h"
#include "tools/bookservice/BookService.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An empty `chapter` makes the record without a chapter that the rule has to turn down.
RecentReadModel record(const char* chapter, double timestamp)
{
    RecentReadModel model;
    model.bookID = "7";
    model.chapterID = chapter;
    model.timestamp = timestamp;
    return model;
}

// Gives each test its own running book service and points the app at it through environment
// variables, so the screen's check makes real HTTP exchanges. Tests plant the other device's
// position with readElsewhere(), then open the book with one of the two helpers: one waits for an
// alert, the other for the exchanges to end, which also suits cases where no alert may come.
class CloudPositionTest : public ReadingScreenFixture {
protected:
    void SetUp() override
    {
        ReadingScreenFixture::SetUp();
        m_service = std::make_unique<bookservice::BookService>(
            testsupport::sourceDir() / "tools" / "bookservice" / "data", home() / "service-state.json");
        // A start that fails answers 0; stopping here keeps a useless address out of the settings.
        ASSERT_NE(m_service->start(), 0);
        setenv(variable(BookServiceSettings::kBaseURL.key).c_str(), m_service->baseUrl().c_str(), 1);
        // Reading-record sync on through its setting, as a run without the side menu has it.
        setenv(variable(RecentReadManager::kSyncRecentReadSetting.key).c_str(), "1", 1);
    }
    // The service stops only after the base class has torn the screen down, so a request sent
    // while leaving still has a server to reach.
    void TearDown() override
    {
        // Leaving the book then records it on the device only.
        unsetenv(variable(RecentReadManager::kSyncRecentReadSetting.key).c_str());
        ReadingScreenFixture::TearDown();
        m_service->stop();
        unsetenv(variable(BookServiceSettings::kBaseURL.key).c_str());
    }
    // Setting and unsetting both go through this, so the names cannot drift apart and leave a
    // variable behind for later tests.
    static std::string variable(const char* key) { return foundation::Settings::environmentName(key); }

    // The book service learns that chapter `chapter` of book "7" was read at `seconds`.
    void readElsewhere(int chapter, long long seconds)
    {
        // The upload answers through a callback, so this waits until the service has confirmed the
        // record; a screen opened earlier could ask before it is there. The asserts end only this
        // helper, not the test that called it.
        bool done = false;
        RecentReadManager::uploadRecentReadHistory(
            "7-" + chapterId(chapter) + "-" + std::to_string(seconds), [&](bool ok) { done = ok; });
        ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
    }
    // Opens book "7" at `chapter` and waits for the offer.
    std::shared_ptr<ui::AlertController> openAndWaitForTheOffer(int chapter)
    {
        openNovel7(2, chapter);
        std::shared_ptr<ui::AlertController> alert;
        // The cast gives null both when nothing is presented and when it is something other than
        // an alert, so polling goes on until the offer is up. If the wait runs out the result is
        // null, which callers must check before using it.
        testsupport::waitFor([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
            return alert != nullptr;
        });
        host::settle(host);
        return alert;
    }
    // Opens book "7" at `chapter` and lets the service's answers land;
    // answers how often the service's record was asked for.
    int openAndCountRecordRequests(int pageMode, int chapter)
    {
        openNovel7(pageMode, chapter);
        // The exchanges must end before anything is counted or the screen is looked at: a missing
        // alert proves nothing while the answer is still on its way.
        EXPECT_TRUE(testsupport::settleExchanges());
        host::settle(host);
        int asked = 0;
        for (const auto& request : m_service->requests())
            asked += request.c == "history" && request.a == "diff";
        return asked;
    }

    std::unique_ptr<bookservice::BookService> m_service;
};

TEST_F(CloudPositionTest, offeredOnlyForANewerRecordOfAnotherChapter)
{
    struct Case {
        const char* name;
        // Empty when this device has no record of the book; `open` then supplies the chapter to
        // compare with.
        std::optional<RecentReadModel> local;
        RecentReadModel server;
        const char* open;
        bool offered;
    };
    // The service's time must be strictly later: 200 beats 100 but not 200. With a local record
    // its chapter counts, so local c2 against service c2 gives no offer although c1 is being
    // opened. Without one, service c2 is offered over the open c0, and c0 is not.
    const Case cases[] = {
        { "nothing local, another chapter", std::nullopt, record("c2", 200), "c0", true },
        { "nothing local, the chapter open", std::nullopt, record("c0", 200), "c0", false },
        { "local older, another chapter", record("c1", 100), record("c2", 200), "c1", true },
        { "local older, the same chapter", record("c2", 100), record("c2", 200), "c1", false },
        { "local as new", record("c1", 200), record("c2", 200), "c1", false },
        { "local newer", record("c1", 300), record("c2", 200), "c1", false },
        { "a record without a chapter", std::nullopt, record("", 200), "c0", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DUVOFolivo::cloudPositionIsNewer(c.local, c.server, std::string(c.open)), c.offered)
            << c.name;

    storeNovel(1, 5);
    chapters().setBookId("7");
    // Held here so that the same user can be put back after the check without one.
    auto user = DUVOApplication::sharedApplication().user();
    struct Who {
        const char* name;
        std::int64_t isAutoRegister;
        BookType type;
        bool checked;
    };
    for (const Who& who : { Who { "registered, novel", 0, BookType::OnlineNovel, true },
             Who { "anonymous", 1, BookType::OnlineNovel, false },
             Who { "registered, printed book", 0, BookType::PrintedBook, false } }) {
        user->is_auto_register = who.isAutoRegister;
        chapters().setBookType(who.type);
        EXPECT_EQ(DUVOFolivo::checksCloudPosition(), who.checked) << who.name;
    }
    DUVOApplication::sharedApplication().setUser(nullptr);
    EXPECT_FALSE(DUVOFolivo::checksCloudPosition()) << "no user";
    DUVOApplication::sharedApplication().setUser(user);
    user->is_auto_register = 0;
    // The loop ended on a printed book, for which the check is off; the screen part below needs it
    // on.
    chapters().setBookType(BookType::OnlineNovel);

    // On the screen: the service's record of the chapter being opened is asked
    // for and not offered.
    readElsewhere(0, 1700000200);
    // The count of 1 shows that the service was asked, so the missing alert comes from the rule
    // and not from a skipped check.
    EXPECT_EQ(openAndCountRecordRequests(2, 0), 1);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(shown(), "c0:0");
}

// The same rule on the screen, with this device's record of the book in the
// store and the other device's on the service: only a newer record of another
// chapter is offered.
struct LocalRecordCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    int localChapter;
    long long localSeconds;
    bool offered;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes, so
// it has to stay in the struct's namespace.
void PrintTo(const LocalRecordCase& c, std::ostream* out) { *out << c.name; }

class CloudPositionOnScreenTest : public CloudPositionTest,
                                  public ::testing::WithParamInterface<LocalRecordCase> { };

TEST_P(CloudPositionOnScreenTest, offeredOnlyForANewerRecordOfAnotherChapter)
{
    const LocalRecordCase& c = GetParam();
    storeNovel(4, 30);
    RecentReadDataHelper::insertRecentReadRecordWithBookID(
        "7", chapterId(c.localChapter), "607", "渡口", false, c.localSeconds);
    // The local record has to be in the store before the screen opens, or the case would run as if
    // this device had none.
    waitForWriters();
    readElsewhere(2, 1700000200);
    EXPECT_EQ(openAndCountRecordRequests(2, 1), 1);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    EXPECT_EQ(alert != nullptr, c.offered);
    // Chapter indexes start at 0 and titles at 1, so the service's chapter 2 reads 第3章.
    if (alert)
        EXPECT_EQ(alert->message(), "您在其他终端已阅读本书至: 第3章");
    // Holds with and without an alert: the offer alone moves nothing until it is answered.
    EXPECT_EQ(shown(), "c1:0");
}

// The service's record is fixed at chapter 2 and 1700000200, so these times lie 100 seconds
// before, level with and 100 seconds after it.
INSTANTIATE_TEST_SUITE_P(LocalRecords, CloudPositionOnScreenTest,
    ::testing::Values(LocalRecordCase { "olderAnotherChapter", 1, 1700000100, true },
        LocalRecordCase { "olderTheSameChapter", 2, 1700000100, false },
        LocalRecordCase { "asNew", 1, 1700000200, false }, LocalRecordCase { "newer", 1, 1700000300, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudPositionTest, yesOpensTheChapterReadOnAnotherDevice)
{
    storeNovel(4, 30);
    readElsewhere(2, 1700000200);
    // Recording starts before the book opens, so the exact comparison below also fails on an extra
    // event sent while opening or offering.
    services::Analytics::Recorder analytics;
    auto alert = openAndWaitForTheOffer(0);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "您在其他终端已阅读本书至: 第3章");
    ASSERT_TRUE(alert->chooseAction("是"));
    host::settle(host);
    EXPECT_EQ(shown(), "c2:0");
    EXPECT_EQ(analytics.events(), std::vector<std::string> { "read_cloud_yes" });
    EXPECT_EQ(eventCount("read_cloud_yes"), 1);
}

TEST_F(CloudPositionTest, noStaysWhereThisDeviceLeftOff)
{
    storeNovel(4, 30);
    // An older record of the chapter being opened: the service's chapter 3 is offered over it, and
    // refusing must leave the page at c1.
    RecentReadDataHelper::insertRecentReadRecordWithBookID(
        "7", chapterId(1), "607", "渡口", false, 1700000100);
    waitForWriters();
    readElsewhere(3, 1700000200);
    services::Analytics::Recorder analytics;
    auto alert = openAndWaitForTheOffer(1);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "您在其他终端已阅读本书至: 第4章");
    ASSERT_TRUE(alert->chooseAction("否"));
    host::settle(host);
    EXPECT_EQ(shown(), "c1:0");
    EXPECT_EQ(analytics.events(), std::vector<std::string> { "read_cloud_no" });
    EXPECT_EQ(eventCount("read_cloud_no"), 1);
}

} // namespace
