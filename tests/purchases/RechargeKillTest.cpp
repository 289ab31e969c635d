// The app killed (SIGKILL) at each step between a payment and the book
// service's answer, and started again, over and over: in the end every paid
// transaction is credited exactly once, no order is left pending, and the
// app's balance is the service's. The app is this test program started again
// with a filter; the service runs here and kills the app itself at the steps
// it sees (the upload arrived, the credit made).
#include "account/DUVOApplication.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/services/PaymentQueue.h"
#include "platform/store/Context.h"
#include "purchases/BatchUploadFailedRechargeOrderHelper.h"
#include "purchases/RechargeOrderHelper.h"
#include "purchases/RechargePaymentObserver.h"
#include "tests/support/TestHome.h"
#include "tools/bookservice/BookService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using services::PaymentQueue;
using services::PaymentTransaction;
using services::TransactionState;

namespace {

constexpr const char* kHomeVariable = "RECHARGE_KILL_HOME";
constexpr const char* kStepVariable = "RECHARGE_KILL_STEP";
constexpr const char* kStateVariable = "RECHARGE_KILL_SERVICE_STATE";
constexpr std::int64_t kPassId = 7;
constexpr long long kStartBalance = 100;
constexpr long long kCoins = 600;
constexpr const char* kPaidFileName = "paid.txt";

// Steps the app dies at; the last two are the service's.
const char* const kSteps[] = { "purchased", "stored", "finished", "sent", "credited", "none" };

long long serviceBalance(const std::filesystem::path& state)
{
    auto text = foundation::AtomicFile::read(state);
    if (!text)
        return kStartBalance;
    auto value = foundation::Value::parse(*text);
    return value["users"]["7"]["currency"].get<long long>();
}

// Dies at the step it was given, as seen from inside the app.
class Killer : public services::PaymentTransactionObserver {
public:
    explicit Killer(std::string step)
        : m_step(std::move(step))
    {
    }
    void paymentQueueUpdatedTransactions(const std::vector<PaymentTransaction>& transactions) override
    {
        for (const auto& transaction : transactions) {
            if (transaction.transactionState != TransactionState::Purchased)
                continue;
            // The queue forgets what it finished, so the paid ones are noted here first.
            std::ofstream(foundation::AppHome::root() / kPaidFileName, std::ios::app)
                << transaction.transactionIdentifier << '\n'
                << std::flush;
            if (m_step == "purchased")
                raise(SIGKILL);
            if (m_step == "stored")
                armed = true; // the next save in the store is the order
        }
    }
    void paymentQueueRemovedTransactions(const std::vector<PaymentTransaction>&) override
    {
        if (m_step == "finished")
            raise(SIGKILL);
    }
    std::atomic<bool> armed = false;

private:
    std::string m_step;
};

struct Heard : RechargeListener {
    void rechargeFailed(int) override { done = true; }
    void rechargeNotReachable() override { done = true; }
    void rechargeNotStored() override { done = true; }
    void rechargeAnswered(const DUVOResponse&) override { done = true; }
    bool done = false;
};

bool settled()
{
    return !RechargePaymentObserver::shared().isBusy() && !BatchUploadFailedRechargeOrderHelper::isRunning()
        && PaymentQueue::defaultQueue().transactions().empty()
        && RechargeOrderHelper::allPendingOrders().empty();
}

} // namespace

// Runs only as the child of the test below: one launch of the app.
TEST(RechargeKillChild, launchesRecoversAndPays)
{
    const char* home = std::getenv(kHomeVariable);
    const char* step = std::getenv(kStepVariable);
    const char* state = std::getenv(kStateVariable);
    if (!home || !step || !state)
        GTEST_SKIP() << "started by killedAtEveryStepCreditsEveryPaidTransactionOnce";
    foundation::AppHome::setRoot(home);
    net::Reachability::setOverride(true);
    auto user = std::make_shared<User>();
    user->passid = kPassId;
    user->currency_total = -1;
    DUVOApplication::sharedApplication().setUser(user);
    RCCoreDataManager::defaultManager();

    // Start-up: the one observer, then the daily retry.
    RechargePaymentObserver::install();
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(foundation::RunLoop::runUntil([] { return settled(); }, 60))
        << "what an earlier launch left was not settled: busy " << RechargePaymentObserver::shared().isBusy()
        << ", run " << BatchUploadFailedRechargeOrderHelper::isRunning() << ", unfinished "
        << PaymentQueue::defaultQueue().transactions().size() << ", pending "
        << RechargeOrderHelper::allPendingOrders().size();
    if (user->currency_total != -1) {
        EXPECT_EQ(user->currency_total, serviceBalance(state));
    }

    auto killer = std::make_shared<Killer>(step);
    PaymentQueue::defaultQueue().addTransactionObserver(killer);
    auto saved = foundation::NotificationCenter::defaultCenter().addObserver(
        store::Context::didSaveNotification, [&](const foundation::Notification&) {
            if (killer->armed)
                raise(SIGKILL);
        });
    auto listener = std::make_shared<Heard>();
    RechargePaymentObserver::shared().addPayment(
        services::Product { "com.reader.coins.6", "600", "6" }, std::weak_ptr<RechargeListener>(listener));
    ASSERT_TRUE(foundation::RunLoop::runUntil([&] { return listener->done && settled(); }, 60));
    EXPECT_EQ(user->currency_total, serviceBalance(state));
    RCCoreDataManager::defaultManager().saveContextOnMainThread();
    foundation::RunLoop::drain();
}

namespace {

class RechargeKillTest : public testsupport::TestHome {
protected:
    // Starts one launch of the app and waits for it to end; answers waitpid's status.
    int launch(const std::string& step, std::atomic<pid_t>& running)
    {
        std::vector<std::string> variables = { std::string(kHomeVariable) + "=" + m_appHome.path().string(),
            std::string(kStepVariable) + "=" + step, std::string(kStateVariable) + "=" + stateFile().string(),
            foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key) + "="
                + m_service->baseUrl(),
            foundation::Settings::environmentName(PaymentQueue::kOutcomesSetting.key)
                + R"(={"*":"purchased"})" };
        std::vector<char*> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.push_back(*entry);
        for (auto& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=RechargeKillChild.launchesRecoversAndPays";
        char* arguments[] = { program.data(), filter.data(), nullptr };
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
            return -1;
        running = pid;
        int status = 0;
        waitpid(pid, &status, 0);
        running = 0;
        return status;
    }
    std::filesystem::path stateFile() const { return home() / "service-state.json"; }

    testsupport::TempDir m_appHome;
    std::unique_ptr<bookservice::BookService> m_service;
};

TEST_F(RechargeKillTest, killedAtEveryStepCreditsEveryPaidTransactionOnce)
{
    std::ofstream(stateFile()) << "{\"users\":{\"7\":{\"currency\":" << kStartBalance << ",\"vip\":0}}}";
    m_service = std::make_unique<bookservice::BookService>(
        testsupport::sourceDir() / "tools" / "bookservice" / "data", stateFile());
    ASSERT_NE(m_service->start(), 0);
    std::atomic<pid_t> running = 0;
    std::atomic<int> serviceStep = 0; // 0: none, 1: on arrival, 2: once credited
    m_service->setRouteHook([&](const std::string& route, bool answered) {
        if (route != "payment.initPaymentCheck" || serviceStep == 0 || (serviceStep == 2) != answered)
            return;
        if (pid_t pid = running; pid > 0) {
            serviceStep = 0;
            kill(pid, SIGKILL);
        }
    });

    constexpr int kRuns = 102;
    for (int run = 0; run < kRuns; ++run) {
        const std::string step = kSteps[run % std::size(kSteps)];
        serviceStep = step == "sent" ? 1 : step == "credited" ? 2 : 0;
        const int status = launch(step, running);
        SCOPED_TRACE("run " + std::to_string(run) + ", step " + step);
        if (step == "none")
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        else
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
    // One last launch settles what the last kill left.
    const int status = launch("none", running);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Every transaction paid in a launch is credited, once.
    auto queue = foundation::AtomicFile::read(
        m_appHome.path() / "Library" / PaymentQueue::kFolderName / PaymentQueue::kFileName);
    ASSERT_TRUE(queue);
    std::set<std::string> receipt;
    std::ifstream paid(m_appHome.path() / kPaidFileName);
    for (std::string id; std::getline(paid, id);)
        receipt.insert(id);
    auto state = foundation::Value::parse(*foundation::AtomicFile::read(stateFile()));
    auto ledger = state["ledger"];
    EXPECT_EQ(ledger.size(), receipt.size());
    for (const auto& id : receipt)
        EXPECT_TRUE(ledger.contains(id));
    EXPECT_EQ(serviceBalance(stateFile()), kStartBalance + kCoins * static_cast<long long>(receipt.size()));
    // The service's kills often hit the upload of what the launch before left,
    // before that launch's own payment; still, most launches pay.
    EXPECT_GE(receipt.size(), static_cast<std::size_t>(kRuns / 2));
    EXPECT_TRUE(queue->find("\"unfinished\":[]") != std::string::npos);
    m_service->stop();
}

} // namespace
