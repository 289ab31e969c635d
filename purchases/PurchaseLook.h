// PurchaseLook holds what the purchase sheets share: reading amounts from the
// book service's offers, the price and balance lines with their coloured and
// struck-through parts, the buy-or-recharge title, the sheets' labels and
// buttons (the grid of next-chapters buttons among them) and their answer to
// the reading screen.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"

#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace purchaselook {

inline constexpr const char* kBuyTitle = "确认购买";
inline constexpr const char* kRechargeTitle = "余额不足,前去充值";
inline constexpr const char* kCancelTitle = "取消";
inline constexpr double kMargin = 17;
inline constexpr double kButtonHeight = 44;
// The next chapters the count buttons offer, in the grid's order.
inline constexpr long kChapterCounts[] = { 10, 50, 100, 200 };
inline constexpr double kCountGridHeight = 104;

class SheetColumn;

ui::Color orange();
ui::Color titleGrey();
ui::Color noteGrey();
ui::Color cancelColor();

// What "%@" shows of a value that is a text or a count (a chapter name, a
// title, a chapter count): texts as they are, whole numbers in decimal;
// nothing for a missing value, and for a fraction or a number out of range.
std::optional<std::string> shownText(const foundation::Value* value);
// A price or balance as "%@" shows it: shownText, and a fraction or a number
// beyond the 64-bit range as its JSON text; nothing for a missing value. It
// is only shown and compared: what is stored comes from the checked readers.
std::optional<std::string> amount(const foundation::Value* value);
// amount(), with `missing` for nothing.
std::string amountText(const foundation::Value* value, const std::string& missing = "");
// The member of an object as amountText reads it; null counts as missing.
std::string amountForKey(const foundation::Value& object, const char* key, const std::string& missing = "");
// What an amount compares as: its leading decimal digits
// (foundation::leadingInteger), 0 for none, the range's end beyond it.
std::int64_t amountValue(const std::string& text);
// Leading decimal digits after optional blanks and sign; 0 when there are
// none or their number is out of the 64-bit range. For flags only.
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

// The price line over the balance line.
struct AmountLines {
    std::shared_ptr<ui::AttributedLabel> payLine;
    std::shared_ptr<ui::AttributedLabel> balanceLine;

    // Both lines showing their placeholders, added to `root`.
    static AmountLines add(ui::View& root, const std::string& payPlaceholder,
        const std::string& balancePlaceholder, const ui::Color& color);
    void layOut(SheetColumn& column, double gapBetween, double gapBelow) const;
    // fillAmounts and fillVipAmounts on these lines.
    void fill(ui::Button& purchaseButton, const std::string& price, const std::string& balance) const;
    void fill(ui::Button& purchaseButton, const std::string& price, const std::string& vipPrice,
        const std::string& balance) const;
};

std::shared_ptr<ui::AttributedLabel> textLabel(const std::string& text, double size, const ui::Color& color);
std::shared_ptr<ui::AttributedLabel> amountLabel(const std::string& placeholder, const ui::Color& color);
// The sheet's first line: the chapter's or the book's title, bold and centred.
std::shared_ptr<ui::Label> titleLabel(const std::string& title);
// A line of explanation under or over the buttons.
std::shared_ptr<ui::Label> noteLabel(const std::string& text, const ui::Color& color);
std::shared_ptr<ui::Button> purchaseButton();
// The outlined button: cancel, and the next-chapters buttons.
std::shared_ptr<ui::Button> outlinedButton(
    const std::string& title, const ui::Font& font, const ui::Color& color);
std::shared_ptr<ui::Button> outlinedCancelButton();

// The four next-chapters buttons, two by two in a clear view of the column's
// inner width and kCountGridHeight, tagged from `firstTag` in the order of
// kChapterCounts; a tap on one sends `tapped`.
struct CountButtons {
    std::shared_ptr<ui::View> grid;
    std::vector<std::shared_ptr<ui::Button>> buttons;
};
CountButtons countButtons(int firstTag, const ui::Control::Action& tapped);

// Answers the reading screen with "DownloadChapterEventNotification".
void postEvent(const char* event, foundation::Value extra = foundation::Value::object());

} // namespace purchaselook
