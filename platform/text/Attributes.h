// The attributes of a run of text: font, colour and paragraph style. A colour
// left unset draws with whatever colour the Cairo context holds.
#pragma once

#include "platform/text/Font.h"
#include "platform/text/Geometry.h"
#include "platform/text/ParagraphStyle.h"

#include <optional>

namespace text {

struct Attributes {
    Font font;
    std::optional<Color> color;
    ParagraphStyle paragraphStyle;
    bool operator==(const Attributes&) const = default;
};

} // namespace text
