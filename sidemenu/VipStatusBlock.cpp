/*
 * Fills the VIP line from the user's status and turns the stored end time into a date for it.
 */
#include "sidemenu/VipStatusBlock.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"

#include <charconv>

namespace vipstatus {

std::optional<std::string> endDate(const std::optional<std::string>& vipEndTime)
{
    if (!vipEndTime || vipEndTime->empty())
        return std::nullopt;
    double seconds = 0;
    const auto* begin = vipEndTime->data();
    const auto* end = begin + vipEndTime->size();
    auto [stop, error] = std::from_chars(begin, end, seconds);
    // Only the start of the text has to be a number: "12abc" reads as 12, while "(null)" or a
    // leading space gives no date.
    if (error != std::errc() || stop == begin)
        return std::nullopt;
    foundation::Date date;
    date.timeIntervalSince1970 = seconds;
    return foundation::DateFormatter::format(date, "yyyy-MM-dd", "Asia/Shanghai");
}

void show(std::int64_t vipStatus, ui::ImageView& icon, ui::Label& description, ui::Button& button,
    std::int64_t anonymous, const std::optional<std::string>& vipEndTime, ui::View& statusView)
{
    // Both conditions are needed: an anonymous user who has VIP still gets the line with the end
    // date.
    if (vipStatus == 0 && anonymous != 0)
        return;
    statusView.setUserInteractionEnabled(true);
    description.setHidden(false);
    button.setHidden(false);
    if (vipStatus != 0) {
        icon.setImage(ui::Image::named("sidebar_vip_icon_highlighted"));
        description.setText("到期时间:" + endDate(vipEndTime).value_or(""));
    } else {
        icon.setImage(ui::Image::named("sidebar_vip_icon_default"));
        description.setText("你尚未开通VIP");
    }
}

} // namespace vipstatus
