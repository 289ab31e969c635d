// QENPasswordRules holds what the password screens share: the 16-character
// limit (a change is refused only when the text it leaves would be longer
// than 16 UTF-16 units, so deleting always works and a paste counts whole),
// and the names of the strength and match marks.
#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class QENPasswordRules {
public:
    static constexpr std::size_t kMaxLength = 16;
    static constexpr const char* kLow = "icon-register-passwordlevellow";
    static constexpr const char* kMiddle = "icon-register-passwordlevelmiddle";
    static constexpr const char* kHigh = "icon-register-passwordlevelhigh";
    static constexpr const char* kMatch = "icon-register-inputright";
    static constexpr const char* kMismatch = "icon-register-inputwrong";

    static bool allowsChange(const ui::TextField& field, ui::TextRange range, const std::string& replacement);
    // Shows the match mark for two texts.
    static void showMatch(ui::ImageView& mark, const std::string& first, const std::string& second);
    static void showImage(ui::ImageView& mark, const char* name);
};
