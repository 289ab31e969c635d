// The app killed (SIGKILL) at each step between a payment and the book
// service's answer, and started again, over and over: in the end every paid
// transaction is credited exactly once, no order is left pending, and after
// every launch (the account's sync with the book service among its first
// answers, each order sent at once) the balance shown and stored is the
// service's. The app is this test program started again
// with a filter; the service runs here and kills the app itself at the steps
// it sees (the upload arrived, the credit made). Each launch costs a process
// start, so the steps come in a few orders rather than many rounds: every
// step is hit after each kind of launch before it that leaves something
// behind (an unstored, an unfinished, an unsent or an uncredited payment).
#include "account/DUVOApplication.h"
#include "account/session/AccountSession.h"
#include "account/session/UserInfoManager.h"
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
#include "tests/bookdata/BookStoreTest.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/Exchanges.h"
#include "tests/support/TestHome.h"
#include "tools/bookservice/BookService.h"
#include "tools/standin/CountingServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using services::PaymentQueue;
using services::PaymentTransaction;
using services::TransactionState;

namespace {

constexpr const char* kHomeVariable = "RECHARGE_KILL_HOME";
constexpr const char* kStepVariable = "RECHARGE_KILL_STEP";
constexpr const char* kStateVariable = "RECHARGE_KILL_SERVICE_STATE";
constexpr const char* kSettledVariable = "RECHARGE_KILL_EXPECT_SETTLED";
constexpr std::int64_t kPassId = 7;
constexpr long long kStartBalance = 100;
constexpr long long kCoins = 600;
constexpr const char* kPaidFileName = "paid.txt";
// Balances a launch showed or stored that were not the service's: a launch
// killed later says so only here.
constexpr const char* kMismatchFileName = "balance-mismatches.txt";

// Steps the app dies at ("sent" and "credited" are the service's), in three
// orders, so each step also follows launches that left different things.
const std::vector<std::vector<std::string>> kOrders = {
    { "purchased", "stored", "finished", "sent", "credited", "none" },
    { "credited", "sent", "finished", "stored", "purchased", "none" },
    { "stored", "credited", "purchased", "none", "finished", "sent" },
};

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

// Nothing under way; an order the service did not answer for good may wait.
bool settled()
{
    return !RechargePaymentObserver::shared().isBusy() && !BatchUploadFailedRechargeOrderHelper::isRunning()
        && PaymentQueue::defaultQueue().transactions().empty();
}

// Once every answer and what it started (a re-ask of the balance) ended, the
// balance shown (the record every page reads) and stored (its row) is the
// service's. A launch that heard no balance (sent elsewhere) shows none.
void expectTheServicesBalance(const User& user, const char* state)
{
    ASSERT_TRUE(testsupport::settleExchanges());
    ASSERT_TRUE(testsupport::settleExchanges());
    if (user.currency_total == -1)
        return;
    waitForStoreWriters();
    auto stored = UserInfoManager::userInfo();
    const long long service = serviceBalance(state);
    const long long kept = stored ? stored->currency_total : -1;
    if (user.currency_total != service || kept != service)
        std::ofstream(foundation::AppHome::root() / kMismatchFileName, std::ios::app)
            << "shown " << user.currency_total << ", stored " << kept << ", the service's " << service << '\n'
            << std::flush;
    EXPECT_EQ(user.currency_total, service) << "shown";
    EXPECT_EQ(kept, service) << "stored";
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
    user->cookie = "uid=7&s=kill";
    DUVOApplication::sharedApplication().setUser(user);
    RCCoreDataManager::defaultManager();
    AccountSession::install({});

    // Start-up: the one observer, the book service's sync of the signed-in
    // account (its answer brings the balance, as every launch's does), then
    // the daily retry.
    RechargePaymentObserver::install();
    DUVOApplication::sharedApplication().syncDeruRavaUserCenterWithCookie(user->cookie, nullptr);
    BatchUploadFailedRechargeOrderHelper().uploadFailedRechargeOrderEveryDay();
    ASSERT_TRUE(testsupport::waitFor([] { return settled(); }))
        << "what an earlier launch left was not handled: busy " << RechargePaymentObserver::shared().isBusy()
        << ", run " << BatchUploadFailedRechargeOrderHelper::isRunning() << ", unfinished "
        << PaymentQueue::defaultQueue().transactions().size() << ", pending "
        << RechargeOrderHelper::allPendingOrders().size();
    expectTheServicesBalance(*user, state);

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
    ASSERT_TRUE(testsupport::waitFor([&] { return listener->done && settled(); }));
    expectTheServicesBalance(*user, state);
    // Without a refusal waiting at the service, nothing may be left pending.
    if (std::getenv(kSettledVariable)) {
        EXPECT_TRUE(RechargeOrderHelper::allPendingOrders().empty());
        EXPECT_EQ(user->currency_total, serviceBalance(state));
    }
    RCCoreDataManager::defaultManager().saveContextOnMainThread();
    foundation::RunLoop::drain();
}

namespace {

// What answers uploads between the kills besides the service itself.
enum class Answers {
    Plain,
    Refusals, // replies that name no refusal (no numeric code)
    Lookalikes, // replies that read as a confirmation but name none
};

// One order of the steps, with the answers given between the kills.
struct KillRun {
    std::size_t order;
    Answers answers;
    bool redirects = false; // every other launch meets a service that sends it elsewhere
};

void PrintTo(const KillRun& run, std::ostream* out)
{
    *out << "order " << run.order << (run.answers == Answers::Refusals ? " with refusals" : "")
         << (run.answers == Answers::Lookalikes ? " with lookalike confirmations" : "")
         << (run.redirects ? " with redirects" : "");
}

class RechargeKillTest : public testsupport::TestHome, public testing::WithParamInterface<KillRun> {
protected:
    // Starts one launch of the app and waits for it to end; answers waitpid's status.
    int launch(const std::string& step, bool expectSettled)
    {
        std::vector<std::string> variables = { std::string(kHomeVariable) + "=" + m_appHome.path().string(),
            std::string(kStepVariable) + "=" + step, std::string(kStateVariable) + "=" + stateFile().string(),
            foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key) + "="
                + m_service->baseUrl(),
            foundation::Settings::environmentName(PaymentQueue::kOutcomesSetting.key)
                + R"(={"*":"purchased"})" };
        if (expectSettled)
            variables.push_back(std::string(kSettledVariable) + "=1");
        testsupport::ChildEnvironment environment(std::move(variables));
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=RechargeKillChild.launchesRecoversAndPays";
        char* arguments[] = { program.data(), filter.data(), nullptr };
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environment.get()) != 0)
            return -1;
        m_running = pid;
        int status = 0;
        waitpid(pid, &status, 0);
        m_running = 0;
        return status;
    }
    std::filesystem::path stateFile() const { return home() / "service-state.json"; }

    void startService()
    {
        std::ofstream(stateFile()) << "{\"users\":{\"7\":{\"currency\":" << kStartBalance << ",\"vip\":0}}}";
        m_service = std::make_unique<bookservice::BookService>(
            testsupport::sourceDir() / "tools" / "bookservice" / "data", stateFile());
        ASSERT_NE(m_service->start(), 0);
        m_service->setRouteHook([this](const std::string& route, bool answered) {
            if (route != "payment.initPaymentCheck" || m_serviceStep == 0 || (m_serviceStep == 2) != answered)
                return;
            if (pid_t pid = m_running; pid > 0) {
                m_serviceStep = 0;
                kill(pid, SIGKILL);
            }
        });
    }
    std::size_t uploads() const
    {
        std::size_t count = 0;
        for (const auto& request : m_service->requests())
            count += request.c == "payment" && request.a == "initPaymentCheck";
        return count;
    }

    // Launches the app once per step of the order, each dying at its step;
    // `refusal` (when given) answers the first upload after the launch
    // starts, one waiting at a time. Then launches that die nowhere settle
    // what the kills left. Answers how many refusals were given.
    int killAtEveryStep(const std::vector<std::string>& steps,
        const std::function<std::optional<bookservice::ScriptedReply>(int launch)>& refusal)
    {
        int launches = 0;
        int refused = 0;
        std::size_t uploadsWhenQueued = 0;
        bool queued = false;
        for (const auto& step : steps) {
            // One scripted answer waits at a time: the next is queued once an upload took it.
            if (queued && uploads() > uploadsWhenQueued)
                queued = false, ++refused;
            // The service's own kills need an upload it answers itself.
            const bool serviceKills = step == "sent" || step == "credited";
            if (!queued && !serviceKills) {
                if (auto reply = refusal(launches)) {
                    m_service->queueReply("payment.initPaymentCheck", *reply);
                    uploadsWhenQueued = uploads();
                    queued = true;
                }
            }
            m_serviceStep = step == "sent" ? 1 : step == "credited" ? 2 : 0;
            // A refusal left waiting by a launch that died before any upload
            // may take the one upload the service would have killed at.
            const bool mayLive = serviceKills && queued;
            const bool redirected = GetParam().redirects && !serviceKills && launches % 2 == 0;
            if (redirected)
                m_service->redirectEveryRoute(m_other.origin(), launches % 4 == 0 ? 307 : 302);
            const int status = launch(step, !queued && !redirected);
            if (redirected)
                m_service->redirectEveryRoute("", 0);
            SCOPED_TRACE("launch " + std::to_string(launches) + ", step " + step);
            if (step == "none" || (mayLive && WIFEXITED(status)))
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            else
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
            if (testing::Test::HasFailure())
                return refused;
            ++launches;
        }
        m_serviceStep = 0;
        // A refusal still queued is taken by the first of these launches (it
        // always uploads its own payment); the second finds none.
        for (bool last : { false, true }) {
            const int status = launch("none", last || !queued);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        return refused + (queued && uploads() > uploadsWhenQueued ? 1 : 0);
    }

    // Every transaction paid in a launch is credited, once. The queue
    // forgets what it finished, so the launches note what was paid.
    void expectEveryPaidTransactionCreditedOnce(std::size_t launches)
    {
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
        EXPECT_EQ(
            serviceBalance(stateFile()), kStartBalance + kCoins * static_cast<long long>(receipt.size()));
        // The service's kills often hit the upload of what the launch before
        // left, before that launch's own payment; still, most launches pay.
        EXPECT_GE(receipt.size(), launches / 2);
        EXPECT_TRUE(queue->find("\"unfinished\":[]") != std::string::npos);
        std::ifstream mismatches(m_appHome.path() / kMismatchFileName);
        std::string all((std::istreambuf_iterator<char>(mismatches)), std::istreambuf_iterator<char>());
        EXPECT_EQ(all, "") << "launches whose balance was not the service's";
    }

    testsupport::TempDir m_appHome;
    std::unique_ptr<bookservice::BookService> m_service;
    standin::CountingServer m_other; // where a redirecting service sends the app
    std::atomic<pid_t> m_running = 0;
    std::atomic<int> m_serviceStep = 0; // 0: none, 1: on arrival, 2: once credited
};

// With refusals, replies that name no refusal (no numeric code) come between
// the kills: the orders they answer stay and are credited later, once. With
// lookalikes, replies that read as a confirmation but name none (a status
// that is not the integer 1, a balance that is no whole amount) do the same:
// they answer the first upload of a payment or the start's retry of what a
// kill left, and neither may end the order. With redirects, every other
// launch meets a service that sends each request to another host: nothing
// reaches it, and the orders wait for the real service.
TEST_P(RechargeKillTest, killedAtEveryStepCreditsEveryPaidTransactionOnce)
{
    using foundation::Value;
    const Value refusals[] = { Value { { "status", 0 }, { "message", "系统繁忙" } },
        Value { { "status", 0 }, { "code", "busy" } }, Value { { "status", "0" } } };
    const char* lookalikes[] = {
        R"({"status":true,"currency":999999})",
        R"({"status":"1abc","currency":999999})",
        R"({"status":1,"currency":-5})",
        R"({"status":1.5,"currency":999999})",
        R"({"status":1})",
        R"({"status":" 1","currency":999999})",
        R"({"status":1,"currency":999.5})",
        R"({"status":1,"currency":1e20})",
    };
    const auto& steps = kOrders[GetParam().order];
    startService();
    if (GetParam().redirects) {
        ASSERT_NE(m_other.start(), 0);
    }
    // Each order starts at another look-alike, so the orders between them meet them all.
    std::size_t given = GetParam().order * 3;
    const int refused = killAtEveryStep(steps, [&](int launch) -> std::optional<bookservice::ScriptedReply> {
        switch (GetParam().answers) {
        case Answers::Plain:
            return std::nullopt;
        case Answers::Refusals:
            return bookservice::ScriptedReply::json(refusals[launch % std::size(refusals)]);
        case Answers::Lookalikes:
            return bookservice::ScriptedReply::text(
                lookalikes[given++ % std::size(lookalikes)], "application/json");
        }
        return std::nullopt;
    });
    if (GetParam().answers != Answers::Plain)
        EXPECT_GE(refused, 1) << "the scripted answers met uploads";
    else
        EXPECT_EQ(refused, 0);
    expectEveryPaidTransactionCreditedOnce(steps.size() + 2);
    if (GetParam().redirects) {
        EXPECT_GE(m_service->redirectedCount(), 1u) << "the redirects met the app";
        EXPECT_EQ(m_other.count(), 0u) << "nothing followed them";
    }
    m_service->stop();
}

// Each order is a test of its own, so no one test holds many launches.
INSTANTIATE_TEST_SUITE_P(EachOrder, RechargeKillTest,
    testing::Values(KillRun { 0, Answers::Plain }, KillRun { 1, Answers::Plain },
        KillRun { 2, Answers::Plain }, KillRun { 0, Answers::Refusals }, KillRun { 1, Answers::Refusals },
        KillRun { 2, Answers::Refusals }, KillRun { 0, Answers::Lookalikes },
        KillRun { 1, Answers::Lookalikes }, KillRun { 2, Answers::Lookalikes },
        KillRun { 0, Answers::Refusals, true }, KillRun { 2, Answers::Plain, true }),
    [](const testing::TestParamInfo<KillRun>& info) {
        return "order" + std::to_string(info.param.order)
            + (info.param.answers == Answers::Refusals ? "WithRefusalsWithoutACode" : "")
            + (info.param.answers == Answers::Lookalikes ? "WithLookalikeConfirmations" : "")
            + (info.param.redirects ? "WithRedirects" : "");
    });

} // namespace
