// MarkupText turns the menu's short markup ("余额：<icon>500</icon> 阅读币")
// into a label's text with the "icon" ranges drawn in orange. Only <icon> and
// </icon> are tags; anything else stays as text.
#pragma once

#include "platform/ui/AttributedLabel.h"

#include <string>

namespace markup {

inline ui::Color iconColor() { return ui::Color::rgb(255, 128, 0); }

// Sets the label's text and its orange spans.
void apply(ui::AttributedLabel& label, const std::string& markupText);
// The text without tags.
std::string plainText(const std::string& markupText);

} // namespace markup
