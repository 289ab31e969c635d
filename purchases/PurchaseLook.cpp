/*
 * Turns the amounts of an offer into text, and that text into the coloured lines and the button
 * title of a sheet. A JSON value passes through shownText or amount to become a string; the fill
 * functions put it into a line, place the colour spans with length, and compare the same strings
 * as whole numbers to choose between buying and recharging. The rest makes the labels and buttons
 * in one common style and posts the sheets' events. Nothing here keeps state between calls: the
 * views belong to the callers and their parent views.
 */
#include "purchases/PurchaseLook.h"

#include "purchases/SheetColumn.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Image.h"
#include "reader/PurchaseSheets.h"

namespace purchaselook {

using foundation::Value;

ui::Color orange() { return ui::Color::fromHex(0xff8000); }
ui::Color titleGrey() { return ui::Color::white(0.2); }
ui::Color noteGrey() { return ui::Color::white(0.6); }
ui::Color cancelColor() { return ui::Color::rgb(237, 148, 75); }

// The type decides the text: "12" and 12 both give "12", true gives "1", and 12.5 gives nothing
// because it is no exact integer. An array or object falls through to its JSON text.
std::optional<std::string> shownText(const Value* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (value->is_boolean())
        return value->get<bool>() ? "1" : "0";
    if (value->is_number()) {
        const auto whole = foundation::exactInteger<std::int64_t>(*value, foundation::IntegerText::Refused);
        return whole ? std::optional<std::string>(std::to_string(*whole)) : std::nullopt;
    }
    return value->dump();
}

// For 12.5 shownText has no answer, so the number's JSON text is used. Null and missing values
// skip that fallback and stay without a value.
std::optional<std::string> amount(const Value* value)
{
    // A fraction or a number beyond the 64-bit range shows as it came too.
    if (value && value->is_number())
        return shownText(value).value_or(value->dump());
    return shownText(value);
}

// An empty string in the offer counts as present, so it is returned as it is and `missing` is not
// used.
std::string amountText(const Value* value, const std::string& missing)
{
    return amount(value).value_or(missing);
}

std::string amountForKey(const Value& object, const char* key, const std::string& missing)
{
    return amountText(foundation::ValueReading::member(object, key), missing);
}

std::int64_t amountValue(const std::string& text) { return foundation::leadingInteger(text); }

// Differs from amountValue on overflow: a number too large gives 0 here instead of the range's
// end, which would make a huge balance compare as none.
std::int64_t integerValue(const std::string& text)
{
    return foundation::integerOfText(text, foundation::IntegerText::Leading).value_or(0);
}

// Reads just the lead byte of each character to learn its size, so the text must be well-formed
// UTF-8. "币" takes three bytes and counts 1; a four-byte character such as an emoji is a surrogate
// pair in UTF-16 and counts 2.
std::int64_t length(const std::string& text)
{
    std::int64_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

namespace {

    void fillBalance(ui::AttributedLabel& line, const std::string& balance)
    {
        line.setText("账户余额：" + balance + " 阅读币");
        // The label before the balance is five units long, its full-width colon included, so the
        // number starts at 5. Changing that wording means changing this offset.
        line.addSpan({ 5, length(balance), orange(), std::nullopt, false });
    }

    // Compares the amounts as numbers, not as strings: balance "90" against price "120" gives the
    // recharge title, though "90" sorts after "120" as text. A text without leading digits
    // compares as 0.
    void chooseTitle(ui::Button& button, const std::string& price, const std::string& balance)
    {
        // An equal balance buys.
        button.setTitle(
            amountValue(balance) < amountValue(price) ? kRechargeTitle : kBuyTitle, ui::ControlStateNormal);
    }

} // namespace

void fillAmounts(ui::AttributedLabel& payLine, ui::AttributedLabel& balanceLine, ui::Button& purchaseButton,
    const std::string& price, const std::string& balance)
{
    payLine.setText("应付金额：" + price + " 阅读币");
    payLine.addSpan({ 5, length(price), orange(), std::nullopt, false });
    fillBalance(balanceLine, balance);
    chooseTitle(purchaseButton, price, balance);
}

// The offsets follow the exact wording and spaces of the line. With price "100" and VIP price
// "70", p is 3 and v is 2: the strike covers 7 units from 5 ("100 阅读币"), the VIP price sits at 13,
// and the bracketed note of 9 units starts at 19. A change to the text needs new numbers here.
void fillVipAmounts(ui::AttributedLabel& payLine, ui::AttributedLabel& balanceLine,
    ui::Button& purchaseButton, const std::string& price, const std::string& vipPrice,
    const std::string& balance)
{
    const std::int64_t p = length(price);
    const std::int64_t v = length(vipPrice);
    payLine.setText("应付金额：" + price + " 阅读币 " + vipPrice + "阅读币 (VIP会员专享)");
    payLine.addSpan({ 5, p + 4, ui::Color::lightGray(), std::nullopt, true });
    payLine.addSpan({ p + 10, v, orange(), std::nullopt, false });
    payLine.addSpan({ p + v + 14, 9, orange(), std::nullopt, false });
    fillBalance(balanceLine, balance);
    // The VIP price decides the title, so a balance of 80 buys at 100 normal and 70 VIP.
    chooseTitle(purchaseButton, vipPrice, balance);
}

// The labels are shared by the root view and the returned struct, so a sheet can refill them later
// through fill without searching its subviews.
AmountLines AmountLines::add(ui::View& root, const std::string& payPlaceholder,
    const std::string& balancePlaceholder, const ui::Color& color)
{
    AmountLines lines { amountLabel(payPlaceholder, color), amountLabel(balancePlaceholder, color) };
    root.addSubview(lines.payLine);
    root.addSubview(lines.balanceLine);
    return lines;
}

void AmountLines::layOut(SheetColumn& column, double gapBetween, double gapBelow) const
{
    column.add(*payLine, 18, gapBetween).add(*balanceLine, 18, gapBelow);
}

void AmountLines::fill(ui::Button& purchaseButton, const std::string& price, const std::string& balance) const
{
    fillAmounts(*payLine, *balanceLine, purchaseButton, price, balance);
}

void AmountLines::fill(ui::Button& purchaseButton, const std::string& price, const std::string& vipPrice,
    const std::string& balance) const
{
    fillVipAmounts(*payLine, *balanceLine, purchaseButton, price, vipPrice, balance);
}

std::shared_ptr<ui::AttributedLabel> textLabel(const std::string& text, double size, const ui::Color& color)
{
    auto label = std::make_shared<ui::AttributedLabel>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setText(text);
    return label;
}

std::shared_ptr<ui::AttributedLabel> amountLabel(const std::string& placeholder, const ui::Color& color)
{
    return textLabel(placeholder, 15, color);
}

std::shared_ptr<ui::Label> titleLabel(const std::string& title)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(title);
    label->setFont(ui::Font::boldSystemFont(20));
    label->setTextColor(titleGrey());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

std::shared_ptr<ui::Label> noteLabel(const std::string& text, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(14));
    label->setTextColor(color);
    return label;
}

namespace {

    // Stretches only the one-point column and row after the left and top caps.
    std::shared_ptr<ui::Image> stretchable(const std::string& name)
    {
        auto image = ui::Image::named(name);
        if (!image)
            return nullptr;
        // The caps fix the top and left insets, and the bottom and right ones take what remains
        // but one point: a 40 by 30 image gets bottom 19 and right 27. The clamp to 0 keeps a
        // smaller image from getting negative insets.
        constexpr double leftCap = 12, topCap = 10;
        ui::Size size = image->size();
        return image->resizable({ topCap, leftCap, std::max(0.0, size.height - topCap - 1),
            std::max(0.0, size.width - leftCap - 1) });
    }

} // namespace

std::shared_ptr<ui::Button> purchaseButton()
{
    auto button = ui::Button::make();
    // A starting title; the fill functions replace it once price and balance are known.
    button->setTitle(kBuyTitle, ui::ControlStateNormal);
    button->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(18));
    button->setBackgroundImage(stretchable("Login_btn_normal"), ui::ControlStateNormal);
    button->setBackgroundImage(stretchable("Login_btn_highlight"), ui::ControlStateHighlighted);
    button->setCornerRadius(4);
    // Without clipping, the background images would show square corners past the radius.
    button->setClipsToBounds(true);
    return button;
}

// The outline is part of the background images, not a border drawn by the button.
std::shared_ptr<ui::Button> outlinedButton(
    const std::string& title, const ui::Font& font, const ui::Color& color)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(color, ui::ControlStateNormal);
    button->titleLabel()->setFont(font);
    button->setBackgroundColor(ui::Color::clear());
    button->setBackgroundImage(stretchable("autopurchase_not_selected_normal"), ui::ControlStateNormal);
    button->setBackgroundImage(
        stretchable("autopurchase_not_selected_highlight"), ui::ControlStateHighlighted);
    return button;
}

std::shared_ptr<ui::Button> outlinedCancelButton()
{
    return outlinedButton(kCancelTitle, ui::Font::boldSystemFont(15), cancelColor());
}

CountButtons countButtons(int firstTag, const ui::Control::Action& tapped)
{
    CountButtons counts { std::make_shared<ui::View>(), {} };
    counts.grid->setBackgroundColor(ui::Color::clear());
    // On a sheet 320 wide each button is 135 wide, and the right column starts at 152. Rows start
    // at 0 and 60, so the second one ends at 104, which is kCountGridHeight; the three values have
    // to change together.
    const double width = (SheetColumn::sheetWidth() - 50) / 2;
    for (int i = 0; i < 4; ++i) {
        const std::string title = "后" + std::to_string(kChapterCounts[i]) + "章";
        auto button = outlinedButton(title, ui::Font::systemFont(14), ui::Color::black());
        button->setTag(firstTag + i);
        button->setFrame({ (i % 2) * (width + kMargin), (i / 2) * 60.0, width, kButtonHeight });
        button->addAction(tapped, ui::ControlEventTouchUpInside);
        counts.grid->addSubview(button);
        counts.buttons.push_back(button);
    }
    return counts;
}

void postEvent(const char* event, Value extra)
{
    Value userInfo = std::move(extra);
    // Written after `extra` is taken over, so the event name replaces an entry `extra` may hold
    // under the same key.
    userInfo[PurchaseSheets::kEventKey] = event;
    foundation::NotificationCenter::defaultCenter().post(
        PurchaseSheets::kDownloadChapterEventNotification, nullptr, std::move(userInfo));
}

} // namespace purchaselook
