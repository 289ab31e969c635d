/*
 * Serves the reward pages and credits the rewards through the shop's ledger. Each reward gets a
 * transaction id built from its name and the pass id, plus the day for the sign-in, and an id
 * found in the ledger means the reward is taken. No other record of rewards is kept, so changing
 * the form of an id would open rewards already taken. The pages and user records look ids up,
 * while the claiming routes credit through creditReward.
 */
#include "tools/bookservice/RewardRoutes.h"

#include "platform/foundation/Value.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace bookservice {

using foundation::Value;

namespace {

    constexpr long long kCheckinCoins = 10;
    constexpr long long kPhoneCoins = 200;

    // The user's pass id when the request names one.
    std::string rewardPassid(const RecordedRequest& request)
    {
        std::string passid = BookData::paramText(request, "passid");
        // "0" stands for no user, so callers need test only for an empty id.
        return passid == "0" ? std::string() : passid;
    }

    std::string rewardDay()
    {
        using namespace std::chrono;
        // Counts whole days since the epoch: hours 24 to 47 give 1 and hour 48 gives 2, so the day
        // turns at midnight UTC.
        return std::to_string(duration_cast<hours>(system_clock::now().time_since_epoch()).count() / 24);
    }

    std::string checkinId(const std::string& passid)
    {
        // A new day makes a new id, which is what opens the sign-in again.
        return "reward-checkin-" + passid + "-" + rewardDay();
    }
    std::string giftId(const std::string& passid) { return "reward-gift-" + passid; }
    std::string phoneId(const std::string& passid) { return "reward-phone-" + passid; }

    // The ledger spans every user, so an id must carry the pass id to tell one user's reward from
    // another's.
    bool rewardTaken(PurchaseShop& shop, const std::string& id) { return shop.ledger().contains(id); }

    // Credits a reward once; already taken answers code 2 with the balance.
    Answer creditReward(PurchaseShop& shop, const std::string& passid, const std::string& id, long long coins,
        const char* takenMessage)
    {
        // creditOnce both checks and credits, so no separate look at the ledger comes first; a
        // repeat still learns the balance.
        auto credit = shop.creditOnce(passid, id, coins);
        if (!credit.credited)
            return BookData::jsonAnswer(Value { { "status", 0 }, { "code", 2 }, { "message", takenMessage },
                { "currency", credit.currency } });
        return BookData::jsonAnswer(Value { { "status", 1 }, { "code", 0 }, { "message", "领取成功" },
            { "currency", credit.currency }, { "coins", coins } });
    }

} // namespace

bool giftTaken(PurchaseShop& shop, const std::string& passid)
{
    // Repeats the test for "0" because callers elsewhere may pass an id that did not go through
    // rewardPassid.
    return !passid.empty() && passid != "0" && rewardTaken(shop, giftId(passid));
}

void fillRewardUserInfo(PurchaseShop& shop, const std::string& passid, Value& info)
{
    info["currency_total"] = shop.balance(passid);
    // The two flags run opposite ways: 1 here means the reward is still open, while 1 in "checkin"
    // means today's is done.
    info["phone_reward"] = rewardTaken(shop, phoneId(passid)) ? 0 : 1;
    info["checkin"] = rewardTaken(shop, checkinId(passid)) ? 1 : 0;
}

void addRewardRoutes(BookData& data, std::shared_ptr<PurchaseShop> shop)
{
    auto files = std::make_shared<BookData>(data.folder());
    data.addRoute("user.checkin2", [files, shop](const RecordedRequest& request) {
        const std::string passid = rewardPassid(request);
        // The page is laid out without a user too; the empty test then keeps "signed" false
        // without asking the ledger.
        return files->layoutPage("reward", "checkin", "签到",
            Value { { "currency", shop->balance(passid) }, { "coins", kCheckinCoins },
                { "signed", !passid.empty() && rewardTaken(*shop, checkinId(passid)) } });
    });
    data.addRoute("user.doCheckin", [shop](const RecordedRequest& request) {
        const std::string passid = rewardPassid(request);
        if (passid.empty())
            return BookData::failure(50, "请先登录");
        return creditReward(*shop, passid, checkinId(passid), kCheckinCoins, "今天已签到");
    });
    data.addRoute("award.", [files, shop](const RecordedRequest& request) {
        const std::string passid = rewardPassid(request);
        return files->layoutPage("reward", "award", "新手奖励",
            Value { { "currency", shop->balance(passid) }, { "giftTaken", giftTaken(*shop, passid) },
                { "giftCoins", kGiftCoins }, { "loggedIn", BookData::loggedIn(request) } });
    });
    data.addRoute("award.claimGift", [shop](const RecordedRequest& request) {
        const std::string passid = rewardPassid(request);
        if (passid.empty())
            return BookData::failure(50, "请先登录");
        return creditReward(*shop, passid, giftId(passid), kGiftCoins, "新手礼包已领取");
    });
    // Only reports whether a claim would succeed and credits nothing. The tests run in the order
    // user, phone, taken, so a request lacking a phone gets 3 even when the reward is gone.
    data.addRoute("award.canBindPhone", [shop](const RecordedRequest& request) {
        const std::string passid = rewardPassid(request);
        if (passid.empty())
            return BookData::failure(50, "请先登录");
        if (BookData::paramText(request, "phone").empty())
            return BookData::failure(3, "未绑定手机");
        if (rewardTaken(*shop, phoneId(passid)))
            return BookData::failure(2, "奖励已领取");
        return BookData::jsonAnswer(Value { { "status", 1 }, { "code", 0 }, { "message", "可领取" } });
    });
    data.addRoute("award.bindPhone", [shop](const RecordedRequest& request) {
        const std::string passid = rewardPassid(request);
        if (passid.empty())
            return BookData::failure(50, "请先登录");
        // Tested again since a client can call this route directly; the taken case is left to
        // creditReward.
        if (BookData::paramText(request, "phone").empty())
            return BookData::failure(3, "未绑定手机");
        return creditReward(*shop, passid, phoneId(passid), kPhoneCoins, "奖励已领取");
    });
}

} // namespace bookservice
