/*
 * Scans the markup once from left to right, copying plain stretches and tag contents into one
 * string and recording a coloured span for each opening tag; plainText runs the same scan on a
 * temporary label, so both agree on the text.
 */
#include "sidemenu/MarkupText.h"

#include <unicode/unistr.h>

namespace markup {

namespace {

    constexpr std::string_view kOpen = "<icon>";
    constexpr std::string_view kClose = "</icon>";

    std::int64_t utf16Length(const std::string& text) { return icu::UnicodeString::fromUTF8(text).length(); }

} // namespace

void apply(ui::AttributedLabel& label, const std::string& markupText)
{
    std::string text;
    std::vector<ui::AttributedLabel::Span> spans;
    std::size_t at = 0;
    while (at < markupText.size()) {
        const auto open = markupText.find(kOpen, at);
        if (open == std::string::npos) {
            text += markupText.substr(at);
            break;
        }
        text += markupText.substr(at, open - at);
        const auto start = open + kOpen.size();
        const auto close = markupText.find(kClose, start);
        // Without a closing tag the whole rest of the text counts as inner and is coloured.
        const std::string inner
            = markupText.substr(start, close == std::string::npos ? close : close - start);
        ui::AttributedLabel::Span span;
        // Positions count UTF-16 units, not bytes, and are taken before inner is appended: after
        // 余额： (9 bytes) a tagged 500 gets location 3 and length 3.
        span.location = utf16Length(text);
        span.length = utf16Length(inner);
        span.color = iconColor();
        spans.push_back(span);
        text += inner;
        at = close == std::string::npos ? markupText.size() : close + kClose.size();
    }
    // The spans' ranges refer to this text, so it is set before them.
    label.setText(text);
    for (const auto& span : spans)
        label.addSpan(span);
}

std::string plainText(const std::string& markupText)
{
    ui::AttributedLabel label;
    apply(label, markupText);
    return label.text();
}

} // namespace markup
