// The update service's signing: MD5 in lower-case hex, and the sign of a
// request (the MD5 of the text, XORed with the MD5 of the signing key, in
// Base64). Also the form encoding the update requests use.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AUEncodeDecodeUtil {
public:
    static std::string md5Encrypt(std::string_view text);
    static std::string encodeDataWithSrc(std::string_view source, std::string_view signKey);
    // Everything but letters, digits, "-._~" and spaces is escaped; spaces become "+".
    static std::string percentEscape(std::string_view text);
    // "key=value" pairs joined by "&", values escaped, in the given order.
    static std::string httpBody(const std::vector<std::pair<std::string, std::string>>& fields);
};
