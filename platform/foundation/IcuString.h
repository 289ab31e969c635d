// Between the app's UTF-8 texts and ICU's strings, for the files that call ICU.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace foundation {

inline icu::UnicodeString icuString(std::string_view utf8)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

inline std::string utf8String(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace foundation
