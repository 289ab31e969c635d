/*
 * Builds the update requests' signature and form body. Both hashes in a signature come from
 * md5Encrypt(), and httpBody() passes each value through percentEscape().
 */
#include "app/AUEncodeDecodeUtil.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/PercentEscape.h"

#include <cctype>

std::string AUEncodeDecodeUtil::md5Encrypt(std::string_view text) { return foundation::Crypto::md5Hex(text); }

std::string AUEncodeDecodeUtil::encodeDataWithSrc(std::string_view source, std::string_view signKey)
{
    // The signature covers the unescaped text; a source that cannot be unescaped is signed as it
    // stands.
    std::string plain = foundation::PercentEscape::unescape(source).value_or(std::string(source));
    std::string a = md5Encrypt(plain);
    std::string b = md5Encrypt(signKey);
    std::string out(a.size(), '\0');
    // The XOR runs over the hex characters, not the digest bytes: 'a' with '1' gives 0x50. The
    // result is 32 raw bytes, hence the Base64.
    for (std::size_t i = 0; i < a.size(); ++i)
        out[i] = char(a[i] ^ b[i % b.size()]);
    return foundation::Crypto::base64Encode(out);
}

std::string AUEncodeDecodeUtil::percentEscape(std::string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep the digit index within 0 to 15; "中" becomes "%E4%B8%AD".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out += char(c);
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string AUEncodeDecodeUtil::httpBody(const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string body;
    for (const auto& [key, value] : fields) {
        if (!body.empty())
            body += '&';
        body += key + "=" + percentEscape(value);
    }
    return body;
}
