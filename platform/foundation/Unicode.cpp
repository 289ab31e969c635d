#include "platform/foundation/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace foundation {

namespace {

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

} // namespace foundation
