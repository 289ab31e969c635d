/*
 * Copies the name between double quotes and doubles each inner one: a"b becomes "a""b".
 */
#include "platform/store/QuotedIdentifier.h"

namespace store {

std::string quotedIdentifier(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace store
