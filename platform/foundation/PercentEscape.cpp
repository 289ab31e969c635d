/*
 * Escapes bytes for use in a URL and reads them back, one byte at a time, with no state kept
 * between calls. Escaping leaves a % alone unless the caller names it, so text comes back
 * unchanged from unescaping only when % was among the extra characters or did not occur. Reading
 * back has a strict form, which gives up the whole text at the first bad escape, and a lenient
 * one, which keeps the bad escape as text. Splitting form fields builds on the lenient form.
 */
#include "platform/foundation/PercentEscape.h"

#include "platform/foundation/HexDigit.h"

namespace foundation {

namespace {

    bool mayNeverStandInURL(unsigned char c)
    {
        if (c <= 0x20 || c >= 0x7f)
            return true;
        switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
        }
    }

} // namespace

std::string PercentEscape::escape(std::string_view text, std::string_view alsoEscape)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that a byte such as 0xC3 compares above 0x7f and shifts down to 12, which gives
    // %C3; a signed char would be negative here.
    for (unsigned char c : text) {
        if (mayNeverStandInURL(c) || alsoEscape.find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0f]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::optional<std::string> PercentEscape::unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, while "%41"
        // has size 3 and passes.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string PercentEscape::unescapeLenient(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        // Only a literal + turns into a space; an escaped %2B was decoded above and stays a plus.
        // A % that starts no valid escape also lands here and is copied as it is.
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// Splits on & and on the first = before unescaping, so %26 and %3D inside a value stay data.
// "a=1&&b=x=y" gives a with "1" and b with "x=y".
std::vector<std::pair<std::string, std::string>> PercentEscape::formFields(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> fields;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            fields.emplace_back(unescapeLenient(pair.substr(0, eq), true),
                eq == std::string_view::npos ? std::string() : unescapeLenient(pair.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
    return fields;
}

} // namespace foundation
