// RCEncryption holds the report encoding of the statistics client: the
// application key's MD5 as a XOR pad over the compact JSON of a report, Base64,
// and the escaping and digest the data post carries. Stateless.
#pragma once

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

class RCEncryption {
public:
    // The report text E: Base64 of (compact JSON of `params` without any space
    // or line break, followed by the project name, percent escapes decoded)
    // XORed with the MD5 hex of `decodeKey`.
    static std::string getEncodePostMsgDataWithParams(
        const foundation::Value& params, std::string_view decodeKey, std::string_view projectName);
    // Each byte i XORed with byte (i mod key length) of `key`.
    static std::string encodeDataWithSrc(std::string_view bytes, std::string_view key);
    // Standard alphabet, "=" padding, no line breaks.
    static std::string base64StringFromData(std::string_view bytes);
    // Characters outside the alphabet are skipped; decoding stops at the first "=".
    static std::string base64DataFromString(std::string_view text);
    static std::string md5Encrypt(std::string_view text);
    // Escapes what may never stand in a URL and also ":/?#[]@!$&()*+,;=%".
    static std::string URLEncodedString(std::string_view text);
    // Decodes every valid "%XX" escape and leaves any other "%" as it is; a
    // text whose decoding would not be UTF-8 is left whole.
    static std::string decodePercentEscapes(std::string_view text);
};
