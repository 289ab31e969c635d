/*
 * Records reading and buying weights per tag, uploads their sums to a scripted book service and
 * checks which rows remain afterwards. Events become rows in the store through queued writes, an
 * upload sends a snapshot of the sums, and an accepted reply takes just that snapshot off the
 * rows. The tests therefore queue the reply first, act, wait for the upload to end, then wait for
 * the writers, and only then read the rows. The manager is shared by the tests, so weights and
 * pending uploads have to be settled between them.
 */
#include "bookdata/PersonalityWeightManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/support/BookServiceFixture.h"

#include "platform/foundation/RunLoop.h"

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

const std::string kBook = "501";
constexpr const char* kUploadRoute = "preference.ajaxUpdateTag";
constexpr const char* kScoreRoute = "preference.getScore";

class PersonalityWeightManagerTest : public testsupport::BookServiceFixture {
protected:
    void SetUp() override
    {
        BookServiceFixture::SetUp();
        RCCoreDataManager::defaultManager();
        auto& manager = PersonalityWeightManager::defaultManager();
        // Weights set by an earlier test would otherwise carry over. Zero also lets a test see
        // when a reply has changed them.
        manager.setReadingWeight(0);
        manager.setBuyWeight(0);
    }
    void TearDown() override
    {
        // An upload left waiting would hold back the next test's.
        EXPECT_TRUE(waitFor([] { return !PersonalityWeightManager::defaultManager().isUploading(); }));
        // Comes after the upload has ended, because an accepted reply can still have queued the
        // removal of rows.
        waitForWriters();
        BookServiceFixture::TearDown();
    }
    void waitForWriters() { waitForStoreWriters(); }
    // "tag:weight@chapter" of every row, in the order of the file.
    std::string rows()
    {
        // A missing tag or chapter prints as "?" and a missing weight as -1, so neither passes for
        // an empty text or a zero. Batch rows print as "7:2@" because their chapter is an empty
        // text, not a missing one.
        std::string text;
        auto found = RCCoreDataManager::defaultManager().managedObjectContext()->fetch(
            store::FetchRequest(WeightActionRecord::kEntityName));
        for (const auto& row : found.value())
            text += (text.empty() ? "" : " ") + row->stringValue("ptag").value_or("?") + ":"
                + std::to_string(row->integerValue("weight").value_or(-1)) + "@"
                + row->stringValue("chapterID").value_or("?");
        return text;
    }
    // Rows of tag 12 summing to 5 and of tag 7 summing to 3.
    void recordFiveAndThree()
    {
        // Gives 2 to both tags; the purchase adds 3 to tag 12, and the batch adds 1 x 1 to tag 7.
        // So 12 has 2 + 3 = 5 and 7 has 2 + 1 = 3, each spread over two rows.
        WeightRecordManager::readChapterWithBookID(kBook, std::string("c1"), std::string("12,7"), 2);
        WeightRecordManager::buyChapterWithBookID(kBook, std::string("c2"), std::string("12"), 3);
        WeightRecordManager::batchBuyWithBookID(kBook, 1, std::string("7"), 1);
        waitForWriters();
    }
    std::vector<std::string> uploadedTags()
    {
        std::vector<std::string> tags;
        for (const auto& request : service().requests()) {
            if (request.a == "ajaxUpdateTag")
                tags.push_back(request.param.value("ptag", std::string("<none>")));
        }
        return tags;
    }
};

TEST_F(PersonalityWeightManagerTest, acceptedUploadSendsSumsPerTagAndDeletesThem)
{
    recordFiveAndThree();
    // Shared with the handler, which could still run after a failed wait has left the test body.
    auto composed = std::make_shared<std::string>();
    PersonalityWeightManager::defaultManager().composePtag(
        [composed](std::string text) { *composed = text; });
    ASSERT_TRUE(waitFor([&] { return !composed->empty(); }));
    // Each tag is followed by a comma and its sum, and tags are joined by semicolons.
    EXPECT_EQ(*composed, "12,5;7,3");

    // Queued before the upload starts, so that the request finds its answer waiting.
    service().queueReply(kUploadRoute, ScriptedReply::json({ { "status", 1 } }));
    PersonalityWeightManager::defaultManager().uploadTag();
    ASSERT_TRUE(waitFor([&] { return !PersonalityWeightManager::defaultManager().isUploading(); }));
    waitForWriters();
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(uploadedTags(), std::vector<std::string> { "12,5;7,3" });

    // Without rows the request goes without "ptag".
    service().queueReply(kUploadRoute, ScriptedReply::json({ { "status", 1 } }));
    PersonalityWeightManager::defaultManager().uploadTag();
    ASSERT_TRUE(waitFor([&] { return uploadedTags().size() == 2; }));
    EXPECT_EQ(uploadedTags()[1], "<none>");
}

TEST_F(PersonalityWeightManagerTest, refusedUploadKeepsTheRows)
{
    // Status 0 is a refusal: the sums have been sent but not accepted, so the rows must stay for a
    // later upload.
    recordFiveAndThree();
    const std::string before = rows();
    service().queueReply(kUploadRoute, ScriptedReply::json({ { "status", 0 } }));
    PersonalityWeightManager::defaultManager().uploadTag();
    ASSERT_TRUE(waitFor([&] { return uploadedTags().size() == 1; }));
    waitForWriters();
    EXPECT_EQ(rows(), before);
}

TEST_F(PersonalityWeightManagerTest, rowsRecordedDuringAnUploadSurviveIt)
{
    recordFiveAndThree();
    service().queueReply(kUploadRoute, ScriptedReply::json({ { "status", 1 } }));
    PersonalityWeightManager::defaultManager().uploadTag();
    // Queued after the upload's snapshot: a new event and a batch row that grows.
    WeightRecordManager::readChapterWithBookID(kBook, std::string("c9"), std::string("12"), 4);
    WeightRecordManager::batchBuyWithBookID(kBook, 2, std::string("7"), 1);
    ASSERT_TRUE(waitFor([&] { return !PersonalityWeightManager::defaultManager().isUploading(); }));
    waitForWriters();
    EXPECT_EQ(uploadedTags(), std::vector<std::string> { "12,5;7,3" });
    // The batch row of tag 7 held 1 when the snapshot was taken and grew by 2 x 1 to 3; taking off
    // the uploaded 1 leaves 2. The event rows in the snapshot are gone, and the read of c9 is
    // untouched because it came later.
    EXPECT_EQ(rows(), "7:2@ 12:4@c9");
}

TEST_F(PersonalityWeightManagerTest, overlappingUploadsSendOnceAndNoRowGoesBelowZero)
{
    auto& manager = PersonalityWeightManager::defaultManager();
    WeightRecordManager::batchBuyWithBookID(kBook, 3, std::string("9"), 1);
    // Two replies are ready although one request is expected, so a wrongly sent second upload
    // would be answered and show up in the list of tags.
    for (int i = 0; i < 2; ++i)
        service().queueReply(kUploadRoute, ScriptedReply::json({ { "status", 1 } }));
    manager.uploadTag();
    WeightRecordManager::batchBuyWithBookID(kBook, 2, std::string("9"), 1);
    manager.uploadTag(); // while the first waits for its reply
    ASSERT_TRUE(waitFor([&] { return !manager.isUploading(); }));
    waitForWriters();
    EXPECT_EQ(uploadedTags(), std::vector<std::string> { "9,3" });
    // The row held 3 at the snapshot and 5 after the second batch, so the accepted upload leaves 5
    // - 3 = 2.
    EXPECT_EQ(rows(), "9:2@");

    // The same sums taken off twice: the second time the row holds less
    // than they say, and goes.
    auto snapshot = std::make_shared<std::optional<WeightRecordManager::Snapshot>>();
    WeightRecordManager::takeSnapshotWithFinishHandler(
        [snapshot](WeightRecordManager::Snapshot taken) { *snapshot = std::move(taken); });
    ASSERT_TRUE(waitFor([&] { return snapshot->has_value(); }));
    WeightRecordManager::batchBuyWithBookID(kBook, 1, std::string("9"), 1);
    // The snapshot says 2 and the row has since grown to 3, so this first removal leaves 1.
    WeightRecordManager::resetRecordsInSnapshot(**snapshot);
    waitForWriters();
    EXPECT_EQ(rows(), "9:1@");
    // Now the row holds 1 and the snapshot still says 2; the row is deleted instead of dropping to
    // -1.
    WeightRecordManager::resetRecordsInSnapshot(**snapshot);
    waitForWriters();
    EXPECT_EQ(rows(), "");
}

TEST_F(PersonalityWeightManagerTest, tagListsAreCheckedBeforeAnythingIsRecorded)
{
    struct Case {
        std::optional<std::string> ptag;
        bool available;
        std::string eventRows; // after a read of chapter c1 with weight 1
        std::string batchRows; // after a batch of 2 chapters with weight 1
    };
    // A space after a comma or a letter rules out the whole list, while spaces around the list
    // pass and stay part of the tag. Empty tags are treated differently by the two recorders:
    // reading skips them, a batch stores them. For "," the batch adds 2 x 1 twice to the row of
    // the empty tag, which makes 4.
    const std::vector<Case> cases = {
        { std::nullopt, false, "", "" },
        { "", false, "", "" },
        { "12, 34", false, "", "" },
        { "12a", false, "", "" },
        { "12,,34", true, "12:1@c1 34:1@c1", "12:2@ :2@ 34:2@" },
        { ",", true, "", ":4@" }, // two empty tags, both into the one row
        { " 12 ", true, " 12 :1@c1", " 12 :2@" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeightRecordManager::isPtagAvailable(c.ptag), c.available) << c.ptag.value_or("<nil>");
        // Called for refused lists too, so the recorder itself has to turn them away.
        WeightRecordManager::readChapterWithBookID(kBook, std::string("c1"), c.ptag, 1);
        waitForWriters();
        EXPECT_EQ(rows(), c.eventRows) << c.ptag.value_or("<nil>");
        // Clears the event rows, so that the batch is compared on its own.
        WeightRecordManager::resetRecord();
        waitForWriters();
        WeightRecordManager::batchBuyWithBookID(kBook, 2, c.ptag, 1);
        waitForWriters();
        EXPECT_EQ(rows(), c.batchRows) << c.ptag.value_or("<nil>");
        WeightRecordManager::resetRecord();
        waitForWriters();
    }
    // A missing book, an empty chapter and a batch of zero chapters each record nothing, even with
    // a valid tag.
    WeightRecordManager::readChapterWithBookID(std::nullopt, std::string("c1"), std::string("1"), 1);
    WeightRecordManager::readChapterWithBookID(kBook, std::string(""), std::string("1"), 1);
    WeightRecordManager::batchBuyWithBookID(kBook, 0, std::string("1"), 1);
    waitForWriters();
    EXPECT_EQ(rows(), "");
}

TEST_F(PersonalityWeightManagerTest, identicalEventsInQuickSuccessionAddOneRow)
{
    auto& manager = PersonalityWeightManager::defaultManager();
    manager.setReadingWeight(2);
    manager.setBuyWeight(2);
    // A tag repeated within one list also counts once, so "5,5" adds a single row.
    manager.readChapterWithBookID(kBook, std::string("c1"), std::string("5,5"));
    manager.readChapterWithBookID(kBook, std::string("c1"), std::string("5"));
    // The buying weight is 2 as well, and the same tag, chapter and weight make this a duplicate
    // of the read. Changing the weight to 3 below is enough to get a new row.
    manager.buyChapterWithBookID(kBook, std::string("c1"), std::string("5"));
    manager.setReadingWeight(3);
    manager.readChapterWithBookID(kBook, std::string("c1"), std::string("5"));
    // A batch uses the buying weight: 3 chapters x 2 gives the 6 in the row without a chapter.
    manager.batchBuyWithBookID(kBook, 3, std::string("5"));
    waitForWriters();
    EXPECT_EQ(rows(), "5:2@c1 5:3@c1 5:6@");
}

TEST_F(PersonalityWeightManagerTest, weightsOutOfRangeCountAsNoNumber)
{
    auto& manager = PersonalityWeightManager::defaultManager();
    service().queueReply(kScoreRoute, ScriptedReply::json({ { "status", 1 }, { "data", { 1e30, 5 } } }));
    manager.refreshScore();
    // SetUp left the buying weight at 0, so the 5 shows that the reply has been handled. The
    // number beside it, 1e30, leaves a reading weight of 0, which the recorded row confirms.
    ASSERT_TRUE(waitFor([&] { return manager.buyWeight() == 5; }));
    manager.readChapterWithBookID(kBook, std::string("c1"), std::string("5"));
    waitForWriters();
    EXPECT_EQ(rows(), "5:0@c1");

    // A weight that fits but whose batch product does not: sums keep 32 bits.
    manager.setBuyWeight(9000000000000000000);
    manager.batchBuyWithBookID(kBook, 3, std::string("6"));
    waitForWriters();
    // The unsigned product wraps at 64 bits without changing its low 32 bits, so the cast gives
    // the same value as the full product: 2810970112. That is above the largest signed 32-bit
    // number, so the sum has to be read as unsigned.
    const auto low32 = static_cast<std::uint32_t>(9000000000000000000ull * 3);
    EXPECT_EQ(rows(), "5:0@c1 6:" + std::to_string(low32) + "@");
}

TEST_F(PersonalityWeightManagerTest, dailyUploadRunsOnceWithin24Hours)
{
    auto& manager = PersonalityWeightManager::defaultManager();
    // One reply more than the expected two requests, so an extra upload would be answered and
    // counted.
    for (int i = 0; i < 3; ++i)
        service().queueReply(kUploadRoute, ScriptedReply::json({ { "status", 0 } }));
    manager.uploadLastDayTag();
    ASSERT_TRUE(waitFor([&] { return uploadedTags().size() == 1 && !manager.isUploading(); }));
    // The limit runs from the last call, not from the last upload. This call sends nothing yet
    // still restarts the wait, which is why the next one, 46 hours after the upload, sends nothing
    // either.
    advance(23 * 3600);
    manager.uploadLastDayTag();
    waitForWriters();
    advance(23 * 3600);
    manager.uploadLastDayTag(); // 23 hours after the call before, which moved the date
    waitForWriters();
    // A gap of exactly 24 hours is enough. The second upload thus comes 23 + 23 + 24 = 70 hours
    // after the first, although that one was refused.
    advance(24 * 3600);
    manager.uploadLastDayTag();
    ASSERT_TRUE(waitFor([&] { return uploadedTags().size() == 2; }));
    waitForWriters();
    EXPECT_EQ(service().requestCount(), 2u);
}

TEST_F(PersonalityWeightManagerTest, scoresSetTheWeightsOnlyFromNumbers)
{
    auto& manager = PersonalityWeightManager::defaultManager();
    service().queueReply(kScoreRoute, ScriptedReply::json({ { "status", 1 }, { "data", { 2, 5 } } }));
    manager.refreshScore();
    ASSERT_TRUE(waitFor([&] { return manager.buyWeight() == 5; }));
    EXPECT_EQ(manager.readingWeight(), 2);

    // A list with a single number changes neither weight. In the next list the text "7" is passed
    // over, while the 8 beside it is still taken as the buying weight.
    manager.saveScore(Value::array({ 9 }));
    manager.saveScore(Value::array({ "7", 8 }));
    EXPECT_EQ(manager.readingWeight(), 2);
    EXPECT_EQ(manager.buyWeight(), 8);
}

} // namespace
