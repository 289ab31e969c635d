// RechargeFixture: the shop of the book stand-in with the payment queue's
// outcomes set through settings, the app's payment observer registered, and
// readers for what decides the money: the service's ledger and balance (its
// state file), the pending orders, the queue's unfinished transactions.
#pragma once

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Crypto.h"
#include "platform/services/PaymentQueue.h"
#include "purchases/RechargeOrderHelper.h"
#include "purchases/RechargePaymentObserver.h"
#include "tests/reader/ShopFixture.h"
#include "tests/support/HeldRoute.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a page hears of its payment.
struct RecordedListener : RechargeListener {
    void rechargeFailed(int code) override { failed.push_back(code); }
    void rechargeRestored() override { ++restored; }
    void rechargeDeferred() override { ++deferred; }
    void rechargeNotReachable() override { ++notReachable; }
    void rechargeNotStored() override { ++notStored; }
    void rechargeAnswered(const DUVOResponse& response) override
    {
        answered.push_back({ response.retCode(), response.errorCode(), response.error().has_value() });
    }
    struct Answer {
        int status;
        int code;
        bool transportError;
    };
    std::vector<int> failed;
    int restored = 0;
    int deferred = 0; // not an end: heard() leaves it out
    int notReachable = 0;
    int notStored = 0;
    std::vector<Answer> answered;
    int heard() const
    {
        return static_cast<int>(failed.size() + answered.size()) + restored + notReachable + notStored;
    }
};

class RechargeFixture : public ShopFixture {
protected:
    static constexpr const char* kCoins6 = "com.reader.coins.6";
    static constexpr const char* kCoins30 = "com.reader.coins.30";

    void SetUp() override
    {
        ShopFixture::SetUp();
        setBalance(100);
        setOutcomes(R"({"*":"purchased"})");
        RechargePaymentObserver::install();
    }
    void TearDown() override
    {
        service().setRouteHook(nullptr);
        if (m_gate)
            m_gate->open();
        waitFor([] { return !RechargePaymentObserver::shared().isBusy(); });
        unsetenv(variable(services::PaymentQueue::kOutcomesSetting).c_str());
        ShopFixture::TearDown();
    }

    // Holds every upload's answer on the service's thread until opened.
    std::shared_ptr<testsupport::HeldRoute> holdUploads()
    {
        m_gate = testsupport::HeldRoute::on(service(), "payment.initPaymentCheck");
        return m_gate;
    }
    static std::string variable(const foundation::Setting& setting)
    {
        return foundation::Settings::environmentName(setting.key);
    }
    static void setOutcomes(const std::string& json)
    {
        setenv(variable(services::PaymentQueue::kOutcomesSetting).c_str(), json.c_str(), 1);
    }
    static services::Product product(const std::string& id) { return services::Product { id, id, "6" }; }

    // Buys one product for a new listener and waits until the listener hears how it ended.
    std::shared_ptr<RecordedListener> pay(const std::string& id = kCoins6)
    {
        auto listener = std::make_shared<RecordedListener>();
        RechargePaymentObserver::shared().addPayment(product(id), listener);
        EXPECT_TRUE(waitFor([&] { return listener->heard() > 0; }));
        return listener;
    }

    // The service's ledger (transaction -> coins) and the user's balance there.
    std::map<std::string, long long> ledger()
    {
        std::map<std::string, long long> all;
        auto state = serviceState();
        if (state.contains("ledger"))
            for (const auto& [id, coins] : state["ledger"].items())
                all[id] = coins.get<long long>();
        return all;
    }
    long long serviceBalance()
    {
        auto state = serviceState();
        return state["users"]["7"]["currency"].get<long long>();
    }
    foundation::Value serviceState()
    {
        auto text = foundation::AtomicFile::read(stateFile());
        return text ? foundation::Value::parse(*text) : foundation::Value::object();
    }
    static long long appBalance() { return DUVOApplication::sharedApplication().user()->currency_total; }
    std::vector<RechargeOrder> pendingOrders()
    {
        waitForWriters();
        return RechargeOrderHelper::allPendingOrders();
    }
    static std::size_t unfinished() { return services::PaymentQueue::defaultQueue().transactions().size(); }
    // The Base64 receipt of the last upload (the queue's own forgets finished transactions).
    std::string uploadedReceipt()
    {
        std::string receipt;
        for (const auto& request : service().requests())
            if (request.c == "payment" && request.a == "initPaymentCheck")
                receipt = request.param.value("receipt_data", "");
        return receipt;
    }
    std::shared_ptr<testsupport::HeldRoute> m_gate;

    std::size_t uploads()
    {
        std::size_t count = 0;
        for (const auto& request : service().requests())
            count += request.c == "payment" && request.a == "initPaymentCheck";
        return count;
    }
};
