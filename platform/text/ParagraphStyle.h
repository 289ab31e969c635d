// How a paragraph is set: the space between its lines, the space after it and
// its alignment. The style of a paragraph is the one of its first character.
#pragma once

namespace text {

// Tab stops fall every this many points, in every paragraph.
inline constexpr double tabInterval = 28;

enum class TextAlignment { Natural, Justified };

struct ParagraphStyle {
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    TextAlignment alignment = TextAlignment::Natural;
    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace text
