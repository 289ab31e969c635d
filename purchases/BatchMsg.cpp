#include "purchases/BatchMsg.h"

#include "purchases/PurchaseLook.h"

using foundation::Value;

namespace {

const Value* present(const Value& data, const char* key)
{
    if (!data.is_object() || !data.contains(key) || data[key].is_null())
        return nullptr;
    return &data[key];
}

std::optional<Value> kept(const Value& data, const char* key)
{
    const Value* value = present(data, key);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

std::optional<std::string> text(const Value& data, const char* key)
{
    const Value* value = present(data, key);
    return value ? std::optional<std::string>(purchaselook::amountText(value)) : std::nullopt;
}

} // namespace

BatchMsg BatchMsg::initMsgWithParams(const Value& data)
{
    BatchMsg msg;
    msg.chapter = kept(data, "chapter");
    msg.currency = text(data, "currency");
    msg.download = text(data, "download");
    msg.hasBuy = kept(data, "hasBuy");
    msg.isFree = kept(data, "isFree");
    msg.latest_chapter = kept(data, "latest_chapter");
    msg.money = text(data, "money");
    msg.over = kept(data, "over");
    msg.total = kept(data, "total");
    if (const Value* vip = present(data, "isVip"); vip && vip->is_number())
        msg.isVip = vip->get<double>() != 0;
    if (const Value* vipCurrency = present(data, "vipCurrency"); vipCurrency && vipCurrency->is_number())
        msg.vipCurrency = purchaselook::amountText(vipCurrency);
    return msg;
}
