/*
 * Encodes a report for posting by passing it through a fixed chain: JSON dump, whitespace removal,
 * project name, escape decoding, XOR and Base64. The order of these steps decides the bytes
 * produced, and the sign is later computed over the result. The Base64 decoder is separate and
 * lenient, and serves the record cipher.
 */
#include "stats/RCEncryption.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/PercentEscape.h"

#include <glib.h>

std::string RCEncryption::getEncodePostMsgDataWithParams(
    const foundation::Value& params, std::string_view decodeKey, std::string_view projectName)
{
    const std::string xorKey = md5Encrypt(decodeKey);
    // With the replace handler, invalid UTF-8 in a value becomes a replacement character; the
    // default handler would throw.
    std::string json = params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Spaces inside string values go as well, so "a b" is sent as "ab".
    std::erase_if(json, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
    // Added after the stripping, so spaces in the project name survive, but before the unescaping,
    // so its escapes are decoded.
    json.append(projectName);
    return base64StringFromData(encodeDataWithSrc(decodePercentEscapes(json), xorKey));
}

// XOR is its own inverse: a second pass with the same key restores the input. The early return for
// an empty key also prevents a modulo by zero.
std::string RCEncryption::encodeDataWithSrc(std::string_view bytes, std::string_view key)
{
    std::string out(bytes);
    if (key.empty())
        return out;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

std::string RCEncryption::base64StringFromData(std::string_view bytes)
{
    return foundation::Crypto::base64Encode(bytes);
}

std::string RCEncryption::base64DataFromString(std::string_view text)
{
    std::string out;
    unsigned accumulator = 0;
    int bits = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=')
            break;
        else
            continue;
        // Each character adds 6 bits, and a byte leaves as soon as 8 are waiting. For "TWE=", 19
        // and 22 give 1238 with 12 bits, and 1238 >> 4 is 77, "M"; adding 4 leaves 10 bits, whose
        // upper 8 are 97, "a". Old high bits may overflow away, since at most 12 bits are ever in
        // use.
        accumulator = (accumulator << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((accumulator >> bits) & 0xff));
        }
    }
    // Fewer than 8 leftover bits are dropped.
    return out;
}

std::string RCEncryption::md5Encrypt(std::string_view text) { return foundation::Crypto::md5Hex(text); }

std::string RCEncryption::URLEncodedString(std::string_view text)
{
    return foundation::PercentEscape::escape(text, ":/?#[]@!$&()*+,;=%");
}

std::string RCEncryption::decodePercentEscapes(std::string_view text)
{
    std::string decoded = foundation::PercentEscape::unescapeLenient(text, false);
    // The fallback is all or nothing: one escape such as "%FF" that breaks the UTF-8 leaves every
    // other escape undecoded too.
    if (!g_utf8_validate(decoded.data(), static_cast<gssize>(decoded.size()), nullptr))
        return std::string(text);
    return decoded;
}
