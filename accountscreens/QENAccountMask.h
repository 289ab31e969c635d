// QENAccountMask hides a bound phone number or e-mail address for the
// recovery and binding screens, which show these values only masked: a phone
// keeps its first three and last four characters of eleven, an e-mail its
// first three characters before the "@" (none with fewer than four) and the
// part from the "@" on; the hidden part is always exactly "****". Values the
// rules do not fit never show more: a phone shorter than 7 characters or an
// e-mail without "@" is "****" alone; an empty value stays empty.
#pragma once

#include <string>

class QENAccountMask {
public:
    static constexpr const char* kHidden = "****";

    static std::string phone(const std::string& number);
    static std::string email(const std::string& address);
};
