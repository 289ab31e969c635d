// PurchaseLook holds what the purchase sheets share: reading amounts from the
// book service's offers, the price and balance lines with their coloured and
// struck-through parts, the buy-or-recharge title, the sheets' button styles,
// their statistics events and their answer to the reading screen.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace purchaselook {

inline constexpr const char* kBuyTitle = "确认购买";
inline constexpr const char* kRechargeTitle = "余额不足,前去充值";
inline constexpr const char* kCancelTitle = "取消";
inline constexpr double kMargin = 17;
inline constexpr double kButtonHeight = 44;

ui::Color orange();
ui::Color titleGrey();
ui::Color noteGrey();
ui::Color cancelColor();

// A value as a text is shown: texts as they are, numbers in decimal; a
// missing value gives `missing`.
std::string amountText(const foundation::Value* value, const std::string& missing = "");
// The member of an object as amountText reads it; null counts as missing.
std::string amountForKey(const foundation::Value& object, const char* key, const std::string& missing = "");
// Leading decimal digits after optional blanks and sign; 0 when there are none.
std::int64_t integerValue(const std::string& text);
// UTF-16 units of a text, the unit the lines' ranges count in.
std::int64_t length(const std::string& text);

// The plain price line, the balance line and the buy-or-recharge title.
void fillAmounts(ui::AttributedLabel& payLine, ui::AttributedLabel& balanceLine, ui::Button& purchaseButton,
    const std::string& price, const std::string& balance);
// The same with the normal price struck through beside the VIP price.
void fillVipAmounts(ui::AttributedLabel& payLine, ui::AttributedLabel& balanceLine,
    ui::Button& purchaseButton, const std::string& price, const std::string& vipPrice,
    const std::string& balance);

std::shared_ptr<ui::AttributedLabel> amountLabel(const std::string& placeholder, const ui::Color& color);
std::shared_ptr<ui::Button> purchaseButton();
// The outlined button: cancel, and the next-chapters buttons.
std::shared_ptr<ui::Button> outlinedButton(
    const std::string& title, const ui::Font& font, const ui::Color& color);

// Counted with the analytics client and the statistics client.
void sendEvent(const std::string& eventId);
// Answers the reading screen with "DownloadChapterEventNotification".
void postEvent(const char* event, foundation::Value extra = foundation::Value::object());

} // namespace purchaselook
