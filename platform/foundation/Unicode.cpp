/*
 * Converts, trims and checks text through ICU, keeping no state between calls. Malformed input
 * meets two answers: the plain conversions put U+FFFD in its place, while the checks and the
 * decoding of raw UTF-16 bytes refuse it. Decoding therefore looks for bad surrogates itself
 * before it hands its units to the lenient conversion.
 */
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace foundation {

namespace {

    // ICU's macros give a negative `c` for malformed bytes; that matches nothing here, so trimming
    // stops at such bytes and keeps them.
    bool isTrimmed(UChar32 c, bool includingNewlines)
    {
        if (u_isblank(c))
            return true;
        if (!includingNewlines)
            return false;
        return c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

} // namespace

std::u16string Unicode::toUtf16(std::string_view utf8)
{
    icu::UnicodeString text
        = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

// An unpaired surrogate comes out as U+FFFD.
std::string Unicode::toUtf8(std::u16string_view utf16)
{
    std::string out;
    icu::UnicodeString(utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(out);
    return out;
}

std::string Unicode::trimWhitespace(std::string_view utf8, bool includingNewlines)
{
    const char* bytes = utf8.data();
    int32_t length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isTrimmed(c, includingNewlines))
            break;
        start = next;
    }
    // The backward walk stops at `start`, so text of blanks alone gives "". For U+00A0, "a" and a
    // space (4 bytes), `start` is 2 and `end` becomes 3, leaving "a".
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (!isTrimmed(c, includingNewlines))
            break;
        end = previous;
    }
    return std::string(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

bool Unicode::isValidUtf8(std::string_view bytes)
{
    const char* data = bytes.data();
    const auto length = static_cast<int64_t>(bytes.size());
    for (int64_t i = 0; i < length;) {
        // U8_NEXT takes 32-bit offsets; step through in windows below that.
        const int32_t window = static_cast<int32_t>(std::min<int64_t>(length - i, 1 << 30));
        int32_t at = 0;
        while (at < window) {
            if (static_cast<unsigned char>(data[i + at]) < 0x80) {
                ++at;
                continue;
            }
            // Only a window with more bytes after it stops early: a non-ASCII character starting
            // at 2^30 - 3 is left for the next window, which begins with it. In the last window a
            // cut-off character has to fail instead.
            if (window - at < 4 && window < length - i)
                break; // a character may run on past this window
            UChar32 c;
            U8_NEXT(data + i, at, window, c);
            if (c < 0)
                return false;
        }
        i += at;
    }
    return true;
}

std::optional<std::string> Unicode::decodeUtf16(std::string_view bytes, bool littleEndian)
{
    if (bytes.size() % 2)
        return std::nullopt;
    std::size_t start = 0;
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        // A mark overrules the caller's `littleEndian`: FE FF 00 41 is read big-endian from index
        // 2, as 0x0041, "A".
        if (first == 0xFF && second == 0xFE)
            littleEndian = true, start = 2;
        else if (first == 0xFE && second == 0xFF)
            littleEndian = false, start = 2;
    }
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(littleEndian ? (b << 8 | a) : (a << 8 | b)));
    }
    // A lead with its trail is stepped over as a pair; any other surrogate ends the decoding,
    // since toUtf8 would quietly turn it into U+FFFD.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (U16_IS_LEAD(units[i]) && i + 1 < units.size() && U16_IS_TRAIL(units[i + 1]))
            ++i;
        else if (U16_IS_SURROGATE(units[i]))
            return std::nullopt;
    }
    return toUtf8(units);
}

bool Unicode::isAllDecimalDigits(std::string_view utf8)
{
    const char* bytes = utf8.data();
    int32_t length = static_cast<int32_t>(utf8.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !u_isdigit(c))
            return false;
    }
    return true;
}

bool Unicode::equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal reads as many bytes of `b` as `a` has. Bytes
    // past ASCII must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

} // namespace foundation
