/*
 * Turns the offer's data object into a BatchMsg, key by key, so a missing key does not stop the
 * others from being read. Prices and balance become display text here, while the chapters, the
 * counts and "over" stay raw values for the sheet to convert when it needs their text or number.
 */
#include "purchases/BatchMsg.h"

#include "platform/foundation/ValueReading.h"
#include "purchases/PurchaseLook.h"

using foundation::Value;
using foundation::ValueReading;

namespace {

std::optional<std::string> text(const Value& data, const char* key)
{
    return purchaselook::shownText(ValueReading::member(data, key));
}

std::optional<std::string> amount(const Value& data, const char* key)
{
    return purchaselook::amount(ValueReading::member(data, key));
}

} // namespace

BatchMsg BatchMsg::initMsgWithParams(const Value& data)
{
    BatchMsg msg;
    msg.chapter = ValueReading::valueForKey(data, "chapter");
    msg.currency = amount(data, "currency");
    msg.download = text(data, "download");
    msg.hasBuy = ValueReading::valueForKey(data, "hasBuy");
    msg.isFree = ValueReading::valueForKey(data, "isFree");
    msg.latest_chapter = ValueReading::valueForKey(data, "latest_chapter");
    msg.money = amount(data, "money");
    msg.over = ValueReading::valueForKey(data, "over");
    msg.total = ValueReading::valueForKey(data, "total");
    // The service's true and false are the numbers 1 and 0; a text is NO.
    if (const Value* vip = ValueReading::member(data, "isVip");
        vip && (vip->is_number() || vip->is_boolean()))
        msg.isVip = ValueReading::boolValue(*vip);
    // Stricter than "currency" and "money", which go to the amount formatter whatever their type.
    // A boolean or a text leaves the VIP price unset, even when isVip is true.
    if (const Value* vipCurrency = ValueReading::member(data, "vipCurrency");
        vipCurrency && vipCurrency->is_number())
        msg.vipCurrency = purchaselook::amount(vipCurrency);
    return msg;
}
