// Crypto holds the digests and encodings the app needs, on OpenSSL's libcrypto.
// Byte buffers are std::string (any byte value, zero included); nothing here
// keeps state, so every function may run on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class Crypto {
public:
    // MD5 of the bytes as 32 lower-case hexadecimal digits.
    static std::string md5Hex(std::string_view bytes);
    // SHA-1 as 20 raw bytes, and as 40 lower-case hexadecimal digits.
    static std::string sha1(std::string_view bytes);
    static std::string sha1Hex(std::string_view bytes);
    // HMAC with SHA-256 as 64 lower-case hexadecimal digits.
    static std::string hmacSha256Hex(std::string_view key, std::string_view bytes);
    // Compares two texts in time that does not depend on where they differ.
    static bool equalInConstantTime(std::string_view a, std::string_view b);
    // Lower-case hexadecimal of raw bytes.
    static std::string hex(std::string_view bytes);
    // Standard alphabet with "=" padding and no line breaks.
    static std::string base64Encode(std::string_view bytes);
    // Nothing for text that is not canonical Base64 (wrong length, stray characters).
    static std::optional<std::string> base64Decode(std::string_view text);
    // Three-key triple-DES in CBC mode with PKCS#7 padding. The key is 24 bytes
    // and the vector 8; nothing for other sizes, and on decryption for a cipher
    // text whose padding does not check out (a wrong key, almost always).
    static std::optional<std::string> tripleDesCbcEncrypt(
        std::string_view bytes, std::string_view key, std::string_view iv);
    static std::optional<std::string> tripleDesCbcDecrypt(
        std::string_view bytes, std::string_view key, std::string_view iv);
};

} // namespace foundation
