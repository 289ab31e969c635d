// hexDigitValue reads one hexadecimal digit of either case, for every parser
// that meets hex (escapes, colour codes, form fields). A non-digit gives -1, so
// callers check both digits of a pair before they combine them into a byte.
#pragma once

namespace foundation {

constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace foundation
