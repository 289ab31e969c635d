// The VIP line of the side menu's header: a VIP shows its end date, a
// registered user without VIP the offer, an anonymous user keeps the block as
// it was set up. An end time that is missing, not a number or "(null)" is no
// date: the line then reads "到期时间:" alone, never "(null)".
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vipstatus {

// "yyyy-MM-dd" in Asia/Shanghai for seconds since 1970; nothing for no date.
std::optional<std::string> endDate(const std::optional<std::string>& vipEndTime);

void show(std::int64_t vipStatus, ui::ImageView& icon, ui::Label& description, ui::Button& button,
    std::int64_t anonymous, const std::optional<std::string>& vipEndTime, ui::View& statusView);

} // namespace vipstatus
