#include "account/session/UserCurrencyRequest.h"

#include "account/DUVOApplication.h"
#include "account/UserBalance.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/ValueReading.h"

#include <cstdint>

using foundation::Value;
using foundation::ValueReading;

void UserCurrencyRequest::send(std::function<void(bool taken)> done)
{
    auto asking = DUVOApplication::sharedApplication().user();
    const std::int64_t askedFor = asking ? asking->passid : 0;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::updateUserCurrency(),
        [askedFor, done = std::move(done)](std::shared_ptr<DUVOResponse> response) {
            auto& session = DUVOApplication::sharedApplication();
            auto user = session.user();
            // A login finished while this was under way: the reply speaks for the
            // earlier identity and would put it back over the new one.
            const bool taken = response && response->retCode() == 1 && user && user->passid == askedFor;
            if (taken) {
                const Value* object = response->objectData();
                const Value* data = object ? ValueReading::member(*object, "data") : nullptr;
                if (data && data->is_object()) {
                    // Only the keys the reply carries, as whole amounts: a missing or
                    // junk pass id or balance keeps the last good one. The balance
                    // only when no newer one came in while this was on its way.
                    if (auto total = foundation::exactAmountForKey(*data, "currency_total"))
                        (void)UserBalance::take(response->balanceAsked(), *total);
                    if (auto passid = foundation::exactAmountForKey(*data, "passid"))
                        user->passid = *passid;
                    if (ValueReading::member(*data, "nickname"))
                        user->nickname = ValueReading::textForKey(*data, "nickname");
                    if (data->contains("vip_expire_time"))
                        user->vip_expire_time = ValueReading::textForKey(*data, "vip_expire_time");
                    if (ValueReading::member(*data, "vip_status"))
                        user->vip_status = ValueReading::integerForKey(*data, "vip_status");
                }
                session.persistentUser();
            }
            if (done)
                done(taken);
        });
}
