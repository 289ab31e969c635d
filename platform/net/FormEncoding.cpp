/*
 * Turns name and value pairs into one string: formEncode joins the pairs and formEscape encodes
 * each half, so a separator inside a value cannot be taken for a real one.
 */
#include "platform/net/FormEncoding.h"

namespace net {

namespace {

    bool isUnreserved(unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
    }

} // namespace

std::string formEscape(std::string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    // Read as unsigned, so byte 0xE9 gives the indexes 14 and 9 and becomes "%E9". A space becomes
    // "%20", not a plus.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            escaped.push_back(static_cast<char>(c));
        } else {
            escaped.push_back('%');
            escaped.push_back(digits[c >> 4]);
            escaped.push_back(digits[c & 0xF]);
        }
    }
    return escaped;
}

std::string formEncode(const FormFields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields) {
        // Each pair adds at least its equals sign, so the body is empty only before the first one.
        if (!body.empty())
            body.push_back('&');
        body += formEscape(name);
        body.push_back('=');
        body += formEscape(value);
    }
    return body;
}

} // namespace net
