// The payment queue against its own file: states as the outcome setting says,
// deferred payments that end, a damaged or unreadable file set aside with its
// paid transactions kept, two queues on one home, bounded signed receipts.
#include "platform/services/PaymentQueue.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PaymentQueueFile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; startChild copies the list so that the child
// inherits the settings made with setenv.
extern char** environ;

using services::PaymentQueue;
using services::PaymentTransaction;
using services::TransactionState;

namespace {

// Set only by startChild. Its absence is how the child test knows it is in an ordinary run and
// skips itself.
constexpr const char* kChildHomeVariable = "PAYMENT_QUEUE_CHILD_HOME";
// The file the child waits for before it buys, and how many it buys.
constexpr const char* kChildStartVariable = "PAYMENT_QUEUE_CHILD_START";
constexpr const char* kChildCountVariable = "PAYMENT_QUEUE_CHILD_COUNT";
// The two-process tests expect twice their count in the file: 40 entries when the purchases follow
// each other, 120 when they overlap.
constexpr int kChildPurchases = 20;
constexpr int kPurchasesAtOnce = 60;
// Names of empty marker files in the shared home. Only their existence matters: the child makes
// the first, and the parent makes whichever of the other two it passed to startChild.
constexpr const char* kChildReady = "child-ready";
constexpr const char* kParentDone = "parent-done";
constexpr const char* kBothGo = "go";

// Keeps a copy of each announced transaction in order, so one payment leaves an entry per state it
// went through, not just its last one.
struct Recorder : services::PaymentTransactionObserver {
    void paymentQueueUpdatedTransactions(const std::vector<PaymentTransaction>& transactions) override
    {
        for (const auto& transaction : transactions)
            heard.push_back(transaction);
    }
    std::vector<TransactionState> states() const
    {
        std::vector<TransactionState> all;
        for (const auto& transaction : heard)
            all.push_back(transaction.transactionState);
        return all;
    }
    std::vector<PaymentTransaction> heard;
};

// Settings are changed here through the environment, so a setting's key has to be turned into its
// variable name first.
std::string variable(const foundation::Setting& setting)
{
    return foundation::Settings::environmentName(setting.key);
}

void setOutcomes(const std::string& json)
{
    // The last argument makes setenv replace the value SetUp has already put there.
    setenv(variable(PaymentQueue::kOutcomesSetting).c_str(), json.c_str(), 1);
}

// Buys one product and answers its transaction once the outcome is in.
PaymentTransaction buy(const std::string& product = "com.reader.coins.6")
{
    auto& queue = PaymentQueue::defaultQueue();
    queue.addPayment(services::Product { product, product, "6" }, "7");
    // Runs the work that is due now. An outcome that needs the clock to move is still open
    // afterwards, so with "delayed" or "deferred" the transaction returned is not a final one.
    foundation::RunLoop::drain();
    auto all = queue.transactions();
    // Earlier unfinished purchases stay in the queue, so the new one is taken from the end. An
    // empty queue gives a default transaction instead of undefined behaviour in back().
    return all.empty() ? PaymentTransaction {} : all.back();
}

std::vector<std::string> identifiers(const std::vector<PaymentTransaction>& transactions)
{
    std::vector<std::string> ids;
    for (const auto& transaction : transactions)
        ids.push_back(transaction.transactionIdentifier);
    // Sorting lets lists be compared whatever order the queue or the file keeps, and the binary
    // searches in the two-process tests depend on it.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Gives each test a home of its own with purchases that succeed at once, and a recorder on the
// process-wide default queue. Tests that want another outcome call setOutcomes before they buy.
class PaymentQueueTest : public testsupport::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        setOutcomes(R"({"*":"purchased"})");
        recorder = std::make_shared<Recorder>();
        PaymentQueue::defaultQueue().addTransactionObserver(recorder);
    }
    // Undoes SetUp in reverse. The queue and the environment both outlive the fixture, so an
    // observer or outcome left behind would reach the next test in this process.
    void TearDown() override
    {
        PaymentQueue::defaultQueue().removeTransactionObserver(recorder.get());
        unsetenv(variable(PaymentQueue::kOutcomesSetting).c_str());
        TestHome::TearDown();
    }
    std::filesystem::path queueFile() const
    {
        return library() / PaymentQueue::kFolderName / PaymentQueue::kFileName;
    }
    // What the file holds, as the next run reads it.
    std::vector<std::string> inFile() const
    {
        // A file that cannot be read gives the same empty list as one without purchases, and the
        // damaged flag of the parse is dropped. Tests that need to tell these apart look at
        // fileReport.
        auto text = foundation::AtomicFile::read(queueFile());
        return text ? identifiers(services::PaymentQueueFile::parse(*text).purchased)
                    : std::vector<std::string> {};
    }
    // The next run: the queue reads its file afresh.
    void relaunch()
    {
        // Setting the same root again stands for a restart within one process: what the queue held
        // in memory is replaced by what its file says.
        foundation::AppHome::setRoot(home());
        PaymentQueue::defaultQueue().addTransactionObserver(recorder);
    }

    std::shared_ptr<Recorder> recorder;
};

// Runs each outcome through a whole life on one queue: buy, wait, compare, finish. Finishing at
// the end of a row matters, because the next row expects an empty queue and file.
TEST_F(PaymentQueueTest, paymentsEndAsTheOutcomeSaysAndOnlyPurchasesReachTheFile)
{
    struct Case {
        const char* outcome;
        double wait; // seconds on the run loop's clock before the end
        std::vector<TransactionState> states;
        int errorCode;
    };
    using S = TransactionState;
    // For example, "deferred:cancelled" announces Purchasing and Deferred during buy(), then
    // Failed with kPaymentCancelled once kDelaySeconds have passed, and never puts an identifier
    // in the file.
    const Case cases[] = {
        { "purchased", 0, { S::Purchasing, S::Purchased }, 0 },
        { "failed", 0, { S::Purchasing, S::Failed }, PaymentTransaction::kUnknownError },
        { "cancelled", 0, { S::Purchasing, S::Failed }, PaymentTransaction::kPaymentCancelled },
        { "delayed", PaymentQueue::kDelaySeconds, { S::Purchasing, S::Purchased }, 0 },
        { "deferred:purchased", PaymentQueue::kDelaySeconds, { S::Purchasing, S::Deferred, S::Purchased },
            0 },
        { "deferred:cancelled", PaymentQueue::kDelaySeconds, { S::Purchasing, S::Deferred, S::Failed },
            PaymentTransaction::kPaymentCancelled },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Without this, the states of the row before would stand in front of this row's.
        recorder->heard.clear();
        setOutcomes(std::string(R"({"*":")") + c.outcome + "\"}");
        buy();
        // A wait of 0 moves nothing, as buy() has already brought those outcomes in.
        advance(c.wait);
        foundation::RunLoop::drain();
        EXPECT_EQ(recorder->states(), c.states);
        // Has to stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(recorder->heard.empty());
        const auto last = recorder->heard.back();
        const bool paid = last.transactionState == S::Purchased;
        if (!paid) {
            EXPECT_EQ(last.errorCode, c.errorCode);
        }
        EXPECT_EQ(inFile(),
            paid ? std::vector<std::string> { last.transactionIdentifier } : std::vector<std::string> {});
        // Failed payments have to be finished too: they are not in the file, but they stay in the
        // queue until then.
        EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(last));
        EXPECT_TRUE(PaymentQueue::defaultQueue().transactions().empty());
        EXPECT_TRUE(inFile().empty());
    }
}

TEST_F(PaymentQueueTest, deferredPaymentWithoutAnAnswerFailsAfterItsTimeOutAndLeavesTheQueue)
{
    // No result follows "deferred" here, so only the time-out can end the payment.
    setOutcomes(R"({"*":"deferred"})");
    buy();
    ASSERT_EQ(recorder->states(), (std::vector { TransactionState::Purchasing, TransactionState::Deferred }));
    EXPECT_FALSE(PaymentQueue::defaultQueue().finishTransaction(recorder->heard.back())) << "not ended yet";
    // Checks both sides of the limit: one second short of it still leaves the two states heard,
    // and the last second brings the third.
    advance(PaymentQueue::kDeferredTimeoutSeconds - 1);
    EXPECT_EQ(recorder->heard.size(), 2u);
    advance(1);
    ASSERT_EQ(recorder->heard.size(), 3u);
    EXPECT_EQ(recorder->heard.back().transactionState, TransactionState::Failed);
    EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(recorder->heard.back()));
    EXPECT_TRUE(PaymentQueue::defaultQueue().transactions().empty());
    // Neither the time-out nor the finishing may leave a timer behind that could fire for a
    // payment no longer in the queue.
    EXPECT_EQ(foundation::RunLoop::pendingTimerCount(), 0u);
}

// Each kind of damage is done twice. Within a run the queue still holds the purchases in memory
// and can write them all again; between runs only what can be read from the file survives.
TEST_F(PaymentQueueTest, damagedQueueFileIsSetAsideAndItsPaidTransactionsAreKept)
{
    struct Case {
        const char* name;
        // Damages the file holding two purchases; answers how many of them can still be read.
        std::function<std::size_t(const std::filesystem::path&)> damage;
        PaymentQueue::FileReport::Problem problem;
    };
    using P = PaymentQueue::FileReport::Problem;
    const Case cases[] = {
        { "truncated",
            [](const std::filesystem::path& file) {
                auto text = *foundation::AtomicFile::read(file);
                // Cut inside the second entry.
                auto second = text.find("},{");
                // Keeps the "},{" and seven more characters, so the first entry is whole and the
                // second is broken off: one of two can be read.
                std::ofstream(file, std::ios::trunc) << text.substr(0, second + 10);
                return std::size_t { 1 };
            },
            P::Damaged },
        { "not JSON",
            [](const std::filesystem::path& file) {
                std::ofstream(file, std::ios::trunc) << "\x01\x02 not a queue";
                return std::size_t { 0 };
            },
            P::Damaged },
        { "JSON of something else",
            [](const std::filesystem::path& file) {
                // Valid JSON, but "unfinished" is an object where a list belongs, so T1 does not
                // count as an entry.
                std::ofstream(file, std::ios::trunc) << R"({"unfinished":{"id":"T1"}})";
                return std::size_t { 0 };
            },
            P::Damaged },
        { "unreadable: a folder in its place",
            [](const std::filesystem::path& file) {
                // The file has to go first, because create_directory cannot take a name that a
                // regular file holds.
                std::filesystem::remove(file);
                std::filesystem::create_directory(file);
                // Found again later inside the folder set aside, which shows that it was moved
                // with its contents.
                std::ofstream(file / "inside") << "kept";
                return std::size_t { 0 };
            },
            P::Unreadable },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the file the previous case left, which holds no purchases because that case
        // finished all of its own.
        relaunch();
        auto first = buy();
        auto second = buy();
        ASSERT_EQ(inFile().size(), 2u);

        // Damaged while this run holds both: a new purchase keeps all three.
        std::filesystem::path before;
        {
            // The count of readable entries is ignored here, since both purchases are still in
            // memory and none depends on the file.
            c.damage(queueFile());
            auto third = buy();
            EXPECT_EQ(third.transactionState, TransactionState::Purchased);
            EXPECT_EQ(inFile(), identifiers({ first, second, third }));
            const auto& report = PaymentQueue::defaultQueue().fileReport();
            EXPECT_EQ(report.problem, c.problem);
            EXPECT_TRUE(std::filesystem::exists(report.setAsideAt));
            // Copied out of the block to check later that the second setting aside takes another
            // name and does not replace this one.
            before = report.setAsideAt;
            // Empties the file, so that the second half again starts with exactly two purchases.
            for (const auto& t : { first, second, third })
                EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(t));
            ASSERT_TRUE(inFile().empty());
        }

        // Damaged between two runs: the next run keeps what it can read and
        // never writes over the rest.
        first = buy();
        second = buy();
        const std::size_t readable = c.damage(queueFile());
        std::string damagedBytes;
        // For the folder case the read gives nothing and the string stays empty; that case is
        // checked through the file inside instead.
        if (auto text = foundation::AtomicFile::read(queueFile()))
            damagedBytes = *text;
        advance(1); // a name of its own for this second setting aside
        relaunch();
        const auto& report = PaymentQueue::defaultQueue().fileReport();
        EXPECT_EQ(report.problem, c.problem);
        // One for the truncated file, none for the other three.
        EXPECT_EQ(report.recovered, readable);
        ASSERT_FALSE(report.setAsideAt.empty());
        EXPECT_NE(report.setAsideAt, before);
        EXPECT_EQ(report.setAsideAt.parent_path(), queueFile().parent_path());
        EXPECT_EQ(report.setAsideAt.extension(), ".json");
        // A damaged file must be set aside byte for byte, because the entries that could not be
        // read exist nowhere else.
        if (c.problem == P::Damaged) {
            EXPECT_EQ(foundation::AtomicFile::read(report.setAsideAt).value_or(""), damagedBytes);
        } else {
            EXPECT_TRUE(std::filesystem::exists(report.setAsideAt / "inside"));
        }
        auto kept = identifiers(PaymentQueue::defaultQueue().transactions());
        EXPECT_EQ(kept.size(), readable);
        // Which entry survives matters too: the cut went through the second, so the first must be
        // the one kept.
        if (readable) {
            EXPECT_EQ(kept, identifiers({ first }));
        }
        EXPECT_EQ(inFile(), kept) << "what was kept is written back at once";
        auto next = buy();
        kept.push_back(next.transactionIdentifier);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(inFile(), kept);
        // Leaves nothing unfinished for the next case.
        for (const auto& t : PaymentQueue::defaultQueue().transactions())
            EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(t));
    }
}

// Without the lock the queue may read but not write: it recovers the whole entry into memory,
// leaves the file as it is, and refuses whatever would need a write.
TEST_F(PaymentQueueTest, damagedQueueFileWhoseLockCannotBeMadeIsReportedAndLeftAlone)
{
    auto first = buy();
    auto text = *foundation::AtomicFile::read(queueFile());
    // Cut after the first entry; a folder where the lock file goes.
    const std::string damaged = text.substr(0, text.find('}') + 1) + ",{\"id\":";
    // Leaves one complete entry followed by the start of another that never closes, hence the
    // single recovered transaction below.
    std::ofstream(queueFile(), std::ios::trunc) << damaged;
    const std::filesystem::path lockFile = queueFile().string() + ".lock";
    // The purchase above may have left a lock file, and the folder needs its name. Removing a file
    // that is not there is no error.
    std::filesystem::remove(lockFile);
    std::filesystem::create_directory(lockFile);
    relaunch();
    const auto& report = PaymentQueue::defaultQueue().fileReport();
    EXPECT_EQ(report.problem, PaymentQueue::FileReport::Problem::Damaged);
    EXPECT_TRUE(report.setAsideAt.empty());
    EXPECT_EQ(report.recovered, 1u);
    EXPECT_EQ(identifiers(PaymentQueue::defaultQueue().transactions()), identifiers({ first }));
    EXPECT_EQ(foundation::AtomicFile::read(queueFile()).value_or(""), damaged) << "nothing written over it";
    // The outcome setting still says purchased, but a purchase that cannot be stored must not be
    // reported as paid.
    EXPECT_EQ(buy().transactionState, TransactionState::Failed);
    // Finishing would have to take the entry out of the file, so it is refused as well.
    EXPECT_FALSE(PaymentQueue::defaultQueue().finishTransaction(first));
    std::filesystem::remove(lockFile);
}

// Every entry of a valid file is a paid purchase: one past a megabyte kept
// only the entries of its first megabyte (the rest went aside, never
// delivered). Whatever its size, and however it is padded, all are kept.
TEST_F(PaymentQueueTest, aValidQueueFileKeepsEveryEntryWhateverItsSize)
{
    // A real purchase serves as the pattern, so the 12000 copies differ from it only in their
    // identifiers.
    auto mine = buy();
    std::vector<PaymentTransaction> purchased;
    for (int i = 0; i < 12000; ++i) {
        PaymentTransaction transaction = mine;
        transaction.transactionIdentifier = "T-earlier-" + std::to_string(i);
        purchased.push_back(transaction);
    }
    purchased.push_back(mine);
    const std::string text = services::PaymentQueueFile::serialize(purchased);
    ASSERT_GT(text.size(), std::size_t { 1 } << 20);
    // The padding is whitespace where JSON allows it: 4 MiB after the opening bracket, before the
    // first entry, and 2 MiB after the end of the document.
    const std::size_t opening = text.find('[') + 1;
    const std::string padded = text.substr(0, opening) + std::string(std::size_t { 4 } << 20, ' ')
        + text.substr(opening) + std::string(std::size_t { 2 } << 20, '\n');
    for (const std::string& file : { text, padded }) {
        SCOPED_TRACE(file.size());
        // Replaces the file, including the purchase added in the round before, so each round
        // starts from the same 12001 entries.
        std::ofstream(queueFile(), std::ios::trunc) << file;
        relaunch();
        const auto& report = PaymentQueue::defaultQueue().fileReport();
        EXPECT_EQ(report.problem, PaymentQueue::FileReport::Problem::None);
        EXPECT_TRUE(report.setAsideAt.empty());
        const auto kept = identifiers(PaymentQueue::defaultQueue().transactions());
        EXPECT_EQ(kept.size(), purchased.size());
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of identifiers.
        EXPECT_TRUE(kept == identifiers(purchased));
        // The next write keeps them too.
        auto next = buy();
        // The new purchase makes the queue write the file again, which must now hold 12002
        // entries.
        auto all = purchased;
        all.push_back(next);
        EXPECT_TRUE(inFile() == identifiers(all));
    }
}

// The file is read as a stream, never held whole: the shape of the document
// is still checked, and reading from text or a stream agrees.
TEST(PaymentQueueFileTest, onlyAnObjectWithAListIsTheQueuesOwn)
{
    // The flag says whether the text counts as damaged. When "unfinished" occurs twice the last
    // one decides, so an object followed by a list passes and the reverse does not. A list nested
    // deeper does not count, nor may anything but whitespace follow the object.
    const std::pair<const char*, bool> cases[] = {
        { R"({"unfinished":[]})", false },
        { R"( {"other":1,"unfinished":[]} )", false },
        { R"({"unfinished":{},"unfinished":[]})", false },
        { R"({})", true },
        { R"([])", true },
        { R"("unfinished")", true },
        { R"({"unfinished":5})", true },
        { R"({"unfinished":[],"unfinished":{}})", true },
        { R"({"list":{"unfinished":[]}})", true },
        { R"({"unfinished":[]} trailing)", true },
        { R"({"unfinished":[])", true },
        { "", true },
    };
    for (const auto& [text, damaged] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(services::PaymentQueueFile::parse(std::string_view(text)).damaged, damaged);
        std::istringstream stream(text);
        EXPECT_EQ(services::PaymentQueueFile::parse(stream).damaged, damaged);
    }
}

TEST_F(PaymentQueueTest, unfinishedWritesAKillLeftAreRemovedAtStart)
{
    auto paid = buy();
    const auto folder = queueFile().parent_path();
    const auto preferences = library() / "Preferences";
    std::filesystem::create_directories(preferences);
    // The leftovers get valid queue contents, so one taken for the real file would show up as an
    // extra transaction at the end.
    const auto text = *foundation::AtomicFile::read(queueFile());
    // What mkstemp names them, and names that only look alike.
    const std::vector<std::filesystem::path> left = { folder / "queue.json.a1B2c3",
        folder / "queue.json.ZZZZZZ", preferences / "UserDefaults.json.x9Y8z7" };
    // Only the full file name, a dot and six letters or digits match. These have three, seven or
    // two characters, a hyphen, or a different name in front.
    const std::vector<std::filesystem::path> others
        = { folder / "queue.json.bak", folder / "queue.json.abcdefg", folder / "queue.json.ab-def",
              folder / "other.json.a1B2c3", preferences / "UserDefaults.json.a1" };
    for (const auto& file : left)
        std::ofstream(file) << text;
    for (const auto& file : others)
        std::ofstream(file) << text;
    // Both owners have to start afresh, the queue here and the user defaults on the next line, as
    // the leftovers lie in two folders.
    relaunch();
    (void)foundation::UserDefaults::standard().objectForKey("any");
    for (const auto& file : left)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const auto& file : others)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(identifiers(PaymentQueue::defaultQueue().transactions()), identifiers({ paid }));
}

TEST_F(PaymentQueueTest, changesOfAnotherQueueOnTheSameFileAreKept)
{
    auto mine = buy();
    // Another process's queue adds a purchase of its own to the file.
    auto text = *foundation::AtomicFile::read(queueFile());
    auto contents = services::PaymentQueueFile::parse(text);
    PaymentTransaction theirs = mine;
    theirs.transactionIdentifier = "T-other-process";
    contents.purchased.push_back(theirs);
    // Goes straight to the file, so the running queue still knows only its own purchase and has to
    // find the other one when it next writes.
    ASSERT_TRUE(foundation::AtomicFile::write(
        queueFile(), services::PaymentQueueFile::serialize(contents.purchased)));

    auto next = buy();
    EXPECT_EQ(inFile(), identifiers({ mine, theirs, next }));
    // Must remove just this one entry; writing out the queue's own list would drop the other
    // process's purchase.
    EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(mine));
    EXPECT_EQ(inFile(), identifiers({ theirs, next }));
    EXPECT_TRUE(PaymentQueue::defaultQueue().fileReport().problem == PaymentQueue::FileReport::Problem::None);
}

// Runs only as the child of the test below: a second process on the same
// home, which reads the file, then buys once the parent has bought.
TEST(PaymentQueueChild, buysOnTheSharedHome)
{
    // A plain TEST without the fixture, because the child has to use the parent's home and not
    // make another.
    const char* home = std::getenv(kChildHomeVariable);
    if (!home)
        GTEST_SKIP() << "started by twoProcessesBuyingOnOneHomeLoseNothing";
    // The other two variables are read only now: startChild sets all three together, and a null
    // from getenv could not be used here.
    const std::filesystem::path start = std::filesystem::path(home) / std::getenv(kChildStartVariable);
    const int count = std::atoi(std::getenv(kChildCountVariable));
    foundation::AppHome::setRoot(home);
    // Makes the queue read the file while it is still empty. The ready marker may only follow
    // this, or the parent could buy before the child has its outdated view.
    ASSERT_TRUE(PaymentQueue::defaultQueue().transactions().empty());
    std::ofstream(std::filesystem::path(home) / kChildReady) << "";
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(start); }));
    // The purchases succeed because the child inherits the outcome setting that the parent's SetUp
    // put in the environment.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(buy().transactionState, TransactionState::Purchased);
}

// Starts the child above on this test's home: it buys `count` once `start` exists.
pid_t startChild(const std::filesystem::path& home, const char* start, int count)
{
    // These strings must live until posix_spawn returns, since the environment list holds only
    // pointers into them.
    std::string homeVariable = std::string(kChildHomeVariable) + "=" + home.string();
    std::string startVariable = std::string(kChildStartVariable) + "=" + start;
    std::string countVariable = std::string(kChildCountVariable) + "=" + std::to_string(count);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    for (auto* own : { &homeVariable, &startVariable, &countVariable })
        environment.push_back(own->data());
    // The list has no length of its own; the null pointer marks its end.
    environment.push_back(nullptr);
    // On Linux this is the running test program itself, started again with a filter that selects
    // only the child test.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=PaymentQueueChild.buysOnTheSharedHome";
    char* arguments[] = { program.data(), filter.data(), nullptr };
    pid_t pid = 0;
    // Returns an error number and not -1. Callers check that the pid is positive before waiting,
    // because waitpid takes 0 to mean any child of the process group.
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    return pid;
}

// Blocks until the child ends. GoogleTest exits with 0 only if no test failed, so a failed
// assertion in the child also fails the parent's test.
bool childSucceeded(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PaymentQueueTest, twoProcessesBuyingOnOneHomeLoseNothing)
{
    pid_t pid = startChild(home(), kParentDone, kChildPurchases);
    ASSERT_GT(pid, 0);
    // Both queues have read the empty file before either buys.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(home() / kChildReady); }));
    std::vector<PaymentTransaction> mine;
    for (int i = 0; i < kChildPurchases; ++i)
        mine.push_back(buy());
    // Releases the child only after all 20 purchases here, so its view of the file is 20 entries
    // behind when it first writes.
    std::ofstream(home() / kParentDone) << "";
    // Waiting for the exit comes before reading, as the child may write until then.
    ASSERT_TRUE(childSucceeded(pid));
    auto all = inFile();
    EXPECT_EQ(all.size(), 2u * kChildPurchases);
    for (const auto& id : identifiers(mine))
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), id)) << id;
    // The parent finishing its own leaves the child's.
    for (const auto& transaction : mine)
        EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(transaction));
    // Of 40 entries the parent's 20 are gone and the child's 20 remain, although the parent's
    // queue never bought them.
    EXPECT_EQ(inFile().size(), std::size_t { kChildPurchases });
}

// Unlike the test above, the child is released before the parent buys, so the reads and writes of
// the two processes can interleave. Each step of reading, changing and writing has to exclude the
// other process or entries vanish.
TEST_F(PaymentQueueTest, twoProcessesBuyingAtTheSameTimeLoseNothing)
{
    pid_t pid = startChild(home(), kBothGo, kPurchasesAtOnce);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(home() / kChildReady); }));
    // Both buy from here on, each reading and writing the one file.
    std::ofstream(home() / kBothGo) << "";
    std::vector<PaymentTransaction> mine;
    for (int i = 0; i < kPurchasesAtOnce; ++i) {
        mine.push_back(buy());
        EXPECT_EQ(mine.back().transactionState, TransactionState::Purchased);
    }
    ASSERT_TRUE(childSucceeded(pid));
    auto all = inFile();
    EXPECT_EQ(all.size(), 2u * kPurchasesAtOnce) << "purchases lost between the two processes";
    for (const auto& id : identifiers(mine))
        EXPECT_TRUE(std::binary_search(all.begin(), all.end(), id)) << id;
}

// Each purchase is finished before the next, so the receipt lists one entry however many came
// before. Left unfinished, they would pile up in it.
TEST_F(PaymentQueueTest, receiptsOfAHundredPurchasesInARowStayBounded)
{
    // The same setting the queue signs with, so its receipts can be verified here.
    const std::string key = foundation::Settings::shared().string(PaymentQueue::kReceiptKeySetting);
    std::size_t largest = 0;
    for (int i = 0; i < 100; ++i) {
        auto transaction = buy();
        const std::string receipt = PaymentQueue::defaultQueue().appStoreReceipt();
        largest = std::max(largest, receipt.size());
        auto entries = PaymentQueue::verifiedReceiptEntries(receipt, key);
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0]["transaction_id"], transaction.transactionIdentifier);
        // The account that buy() passes along with each payment.
        EXPECT_EQ((*entries)[0]["app_account"], "7");
        ASSERT_TRUE(PaymentQueue::defaultQueue().finishTransaction(transaction));
    }
    EXPECT_LT(largest, 512u);
    // With nothing unfinished there is no receipt at all, not a signed empty one.
    EXPECT_TRUE(PaymentQueue::defaultQueue().appStoreReceipt().empty());
}

TEST_F(PaymentQueueTest, receiptThatCannotBeSignedFailsThePaymentAndNothingMatchesNoSignature)
{
    // An empty value counts as having no key. It is taken away again right after the purchase, and
    // the checks further down pass their keys themselves.
    setenv(variable(PaymentQueue::kReceiptKeySetting).c_str(), "", 1);
    auto transaction = buy();
    unsetenv(variable(PaymentQueue::kReceiptKeySetting).c_str());
    EXPECT_EQ(transaction.transactionState, TransactionState::Failed);
    EXPECT_TRUE(inFile().empty());
    EXPECT_TRUE(PaymentQueue::defaultQueue().finishTransaction(transaction));

    // Without a key there is no signature, which is why an empty signature must not match even
    // when the key is empty too.
    EXPECT_FALSE(PaymentQueue::receiptSignature("", "{}"));
    const std::string payload = R"({"in_app":[{"transaction_id":"T1"}]})";
    foundation::Value unsigned_ { { "payload", payload }, { "signature", "" } };
    EXPECT_FALSE(PaymentQueue::verifiedReceiptEntries(unsigned_.dump(), ""));
    EXPECT_FALSE(PaymentQueue::verifiedReceiptEntries(unsigned_.dump(), "key"));
    // The same payload with a proper signature passes, so the refusals above come from the
    // signature and not from the contents.
    foundation::Value signed_ { { "payload", payload },
        { "signature", *PaymentQueue::receiptSignature("key", payload) } };
    EXPECT_TRUE(PaymentQueue::verifiedReceiptEntries(signed_.dump(), "key"));
}

TEST_F(PaymentQueueTest, runningOnTheShippedKeySaysSoAtStart)
{
    // The empty row sets no variable and so runs on the shipped key; the other row replaces it.
    for (const char* key : { "", "a-key-of-our-own" }) {
        SCOPED_TRACE(key);
        if (*key)
            setenv(variable(PaymentQueue::kReceiptKeySetting).c_str(), key, 1);
        std::vector<std::string> lines;
        // Added before the relaunch, because the message is logged while the queue starts.
        auto sink = foundation::Log::addSink([&](auto, const std::string& line) { lines.push_back(line); });
        relaunch();
        const bool said = std::any_of(lines.begin(), lines.end(),
            [](const std::string& line) { return line.find("shipped key") != std::string::npos; });
        // True is expected only for the empty row, so a key of one's own must keep the message
        // away.
        EXPECT_EQ(said, *key == 0);
        unsetenv(variable(PaymentQueue::kReceiptKeySetting).c_str());
    }
}

} // namespace
