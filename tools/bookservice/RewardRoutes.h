#pragma once

// The reward routes of the stand-in book service: the daily sign-in page
// ("user.checkin2") and its sign-in ("user.doCheckin", 10 coins a day), the
// novice-award page ("award." with no action) and its starter gift
// ("award.claimGift", 50 coins once), and the phone-binding reward
// ("award.canBindPhone", "award.bindPhone", 200 coins once for a user who
// sends a phone number). Coins go through the shop's ledger under ids of
// their own ("reward-checkin-<passid>-<day>", "reward-gift-<passid>",
// "reward-phone-<passid>"), so a reward is credited once and survives a
// restart with the state file.
//
// Answers of the JSON routes: status 1 with "currency" (the balance after);
// status 0 with code 50 (no user), 2 (already taken today or before),
// 3 (no phone number bound).

#include "tools/bookservice/BookData.h"
#include "tools/bookservice/PurchaseRoutes.h"

#include <memory>
#include <string>

namespace bookservice {

// The starter gift: the one amount the novice-award page, the newcomer
// activity page and the menu's row promise.
inline constexpr long long kGiftCoins = 50;

void addRewardRoutes(BookData& data, std::shared_ptr<PurchaseShop> shop);
// Whether the user (a pass id other than 0) took the starter gift.
bool giftTaken(PurchaseShop& shop, const std::string& passid);
// The user's balance ("currency_total"), whether the phone reward is still
// open ("phone_reward") and whether the user signed in today ("checkin") in a
// user record the service answers.
void fillRewardUserInfo(PurchaseShop& shop, const std::string& passid, foundation::Value& info);

} // namespace bookservice
