/*
 * Measures and compares text for the password screens and keeps no state of its own; lengths are
 * in UTF-16 units and marks are set by image name.
 */
#include "accountscreens/QENPasswordRules.h"

#include "accountscreens/QENImageHelper.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/ImageView.h"

bool QENPasswordRules::allowsChange(
    const ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    const auto current = foundation::Unicode::toUtf16(field.text()).size();
    // Capped at the current length, since the sizes are unsigned and current - removed below would
    // wrap round.
    const auto removed = std::min(range.length, current);
    const auto added = foundation::Unicode::toUtf16(replacement).size();
    if (added <= removed)
        return true;
    // With 15 units present, putting 4 over 2 gives 17 and is refused.
    return current - removed + added <= kMaxLength;
}

void QENPasswordRules::showMatch(ui::ImageView& mark, const std::string& first, const std::string& second)
{
    showImage(mark, first == second ? kMatch : kMismatch);
}

void QENPasswordRules::showImage(ui::ImageView& mark, const char* name)
{
    mark.setImage(name ? QENImageHelper::imageNamed(std::string(name)) : nullptr);
}
