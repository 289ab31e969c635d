// The steps of a phone binding against the stand-in account service, shared
// by the tests of the screens that open one: an account without a phone
// logged in, and a binding screen's bind sent with its reply held.
#pragma once

#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "tests/support/Guards.h"
#include "tools/accountservice/AccountService.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

constexpr const char* kPhoneBindPath = "/clientapi/phone/bind.php";

// One round of a binding test: the binding seen through on screen, or left
// before its reply, by an account of its own.
struct BindingRound {
    const char* name;
    bool leave;
    const char* passId;
    const char* phone;
};

// An account-service login without a phone (the book service's upgrade): its
// cookie in QENUserInfo, no phone there.
inline ::testing::AssertionResult logInWithoutPhone(const std::string& passId)
{
    bool done = false;
    QENUserCenterNetwork::upgradeAuthorizeWithPassID(
        passId, "access-2",
        [&](const foundation::Value& reply) {
            QENUserInfo::sharedInstance().cookie = reply["data"]["I"].get<std::string>();
            done = true;
        },
        nullptr);
    auto loggedIn = waitFor([&] { return done; }, "the upgrade login's reply");
    QENUserInfo::sharedInstance().phone.reset();
    return loggedIn;
}

// Forgets the account QENUserInfo holds.
inline void forgetAccountInfo()
{
    auto& info = QENUserInfo::sharedInstance();
    info.cookie.reset(), info.phone.reset(), info.email.reset();
}

// On a binding screen: the number and the code from the stand-in's outbox
// typed, the bind sent and its reply held at the stand-in (release it with
// holdReplies(kPhoneBindPath, false)).
inline ::testing::AssertionResult bindHeld(host::HeadlessHost& host, accountservice::AccountService& accounts,
    QENBondViewController& bond, const std::string& phone)
{
    bond.verificationModeTextField()->setText(phone);
    const auto sent = accounts.outbox().size();
    host.tap(*bond.getVerificationCodeButton());
    if (auto coded = waitFor([&] { return accounts.outbox().size() > sent; }, "the code's message"); !coded)
        return coded;
    // The code request's reply handled.
    host.advance(0.01), foundation::RunLoop::drain();
    bond.verificationCodeTextField()->setText(accounts.lastCodeTo(phone));
    bond.verificationCodeTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
    accounts.holdReplies(kPhoneBindPath, true);
    host.tap(*bond.submitButton()->button());
    return waitFor([&] { return accounts.heldReplies() == 1; }, "the bind held at the stand-in");
}

} // namespace testsupport
