// Framesetter breaks an attributed text into lines once per width and cuts
// frames from it: the lines that fit a rectangle, starting at an offset.
// Frames from a line start reuse the one layout, so paginating a chapter costs
// one layout of the chapter; any other start lays out the rest anew.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/text/Frame.h"

#include <memory>

namespace text {

class Framesetter {
public:
    explicit Framesetter(AttributedString string);

    const AttributedString& attributedString() const { return m_string; }
    // The frame of the text from `location` to its end in `rect`; a location
    // at or past the end gives an empty frame there.
    Frame createFrame(std::int64_t location, Rect rect);

private:
    AttributedString m_string;
    std::shared_ptr<const TextLayout> m_layout;
};

} // namespace text
