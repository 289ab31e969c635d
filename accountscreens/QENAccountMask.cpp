/*
 * Masks by replacing a range of UTF-16 units, so a cut does not fall inside a multi-byte UTF-8
 * sequence.
 */
#include "accountscreens/QENAccountMask.h"

#include "platform/foundation/Unicode.h"

std::string QENAccountMask::phone(const std::string& number)
{
    if (number.empty())
        return {};
    std::u16string units = foundation::Unicode::toUtf16(number);
    if (units.size() < 7)
        return kHidden;
    // 12345678901 becomes 123****8901, and 1234567 becomes 123****.
    units.replace(3, 4, u"****");
    return foundation::Unicode::toUtf8(units);
}

std::string QENAccountMask::email(const std::string& address)
{
    if (address.empty())
        return {};
    std::u16string units = foundation::Unicode::toUtf16(address);
    const auto at = units.find(u'@');
    if (at == std::u16string::npos)
        return kHidden;
    if (at >= 4)
        units.replace(3, at - 3, u"****");
    else
        units.replace(0, at, u"****");
    return foundation::Unicode::toUtf8(units);
}
