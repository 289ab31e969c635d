// Shared set-up of the account-service client tests: the stand-in, and helpers
// that send one request through the client, wait for its one block call and
// count the calls.
#pragma once

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/AccountServiceFixture.h"

#include <gtest/gtest.h>

class AccountServiceTest : public testsupport::AccountServiceFixture {
protected:
    using Network = QENUserCenterNetwork;
    using Value = foundation::Value;

    static inline const std::string kMid = QENUserCenterConfig::kProjectionIDDefault;

    struct Outcome {
        int succeeded = 0;
        int failed = 0;
        Value reply;
        Network::Failure failure;
        int calls() const { return succeeded + failed; }
        int code() const { return reply.is_object() ? reply.value("code", -1) : -1; }
        std::string cookie() const
        {
            const auto* data = reply.is_object() && reply.contains("data") ? &reply["data"] : nullptr;
            return data && data->is_object() ? data->value("I", "") : "";
        }
    };
    using Send = std::function<void(Network::SucceedBlock, Network::FailedBlock)>;

    // Sends, waits for the first block call, then lets the run loop settle so
    // a second call would be seen.
    Outcome send(const Send& request)
    {
        auto outcome = std::make_shared<Outcome>();
        request(
            [outcome](const Value& reply) {
                EXPECT_TRUE(foundation::RunLoop::isMainThread());
                ++outcome->succeeded;
                outcome->reply = reply;
            },
            [outcome](const Network::Failure& failure) {
                EXPECT_TRUE(foundation::RunLoop::isMainThread());
                ++outcome->failed;
                outcome->failure = failure;
            });
        waitFor([outcome] { return outcome->calls() > 0; });
        foundation::RunLoop::drain();
        return *outcome;
    }

    // A new account with a phone number and a password, logged in; answers its cookie.
    std::string registerAccount(const std::string& phone, const std::string& password)
    {
        EXPECT_EQ(send([&](auto ok, auto no) {
            Network::sendRegisterMobileVerificationCodeWithProjectId(kMid, std::nullopt, phone, ok, no);
        }).code(),
            200);
        const std::string code = accountService().lastCodeTo(phone);
        EXPECT_EQ(send([&](auto ok, auto no) {
            Network::registerWithProjectId(kMid, phone, password, code, ok, no);
        }).code(),
            200);
        Outcome login = send(
            [&](auto ok, auto no) { Network::loginWithUsername(phone, password, std::nullopt, ok, no); });
        EXPECT_EQ(login.code(), 200);
        return login.cookie();
    }
};
