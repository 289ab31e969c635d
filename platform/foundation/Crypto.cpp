/*
 * Wraps OpenSSL's digests, HMAC and triple-DES, and does hexadecimal and Base64 by hand. The hex
 * forms run the raw digest through hex(), and both cipher directions share one helper that differs
 * only in a flag. Failures show in two ways: digests and HMAC give an empty string, while the
 * cipher and Base64 decoding give an empty optional, so an empty but valid result stays distinct
 * there.
 */
#include "platform/foundation/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace foundation {

namespace {

    // Takes the length from OpenSSL, so one buffer of the largest digest size serves every type.
    std::string digest(const EVP_MD* type, std::string_view bytes)
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!EVP_Digest(bytes.data(), bytes.size(), out, &length, type, nullptr))
            return {};
        return std::string(reinterpret_cast<const char*>(out), length);
    }

    // The inverse of the encoder's alphabet: 'A' is 0, 'a' is 26, '0' is 52. Anything else gives
    // -1, "=" included, which lets the decoder refuse padding in the wrong place.
    int base64Value(char c)
    {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }

    std::optional<std::string> tripleDes(
        std::string_view bytes, std::string_view key, std::string_view iv, bool encrypt)
    {
        // OpenSSL reads the key and vector through bare pointers with no lengths, so short ones
        // would be read past their end.
        if (key.size() != 24 || iv.size() != 8)
            return std::nullopt;
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
            EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        if (!context
            || !EVP_CipherInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr,
                reinterpret_cast<const unsigned char*>(key.data()),
                reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0))
            return std::nullopt;
        // Padding adds 1 to 8 bytes, so 8 spare bytes are enough: 16 bytes of text encrypt to 24.
        std::string out(bytes.size() + 8, '\0');
        int written = 0;
        int last = 0;
        auto* buffer = reinterpret_cast<unsigned char*>(out.data());
        // The final call writes its block right after what the update wrote. On decryption it is
        // also the step that checks and strips the padding.
        if (!EVP_CipherUpdate(context.get(), buffer, &written,
                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()))
            || !EVP_CipherFinal_ex(context.get(), buffer + written, &last))
            return std::nullopt;
        // Cuts the spare room off, so the size is exactly what the two calls wrote.
        out.resize(static_cast<size_t>(written + last));
        return out;
    }

} // namespace

std::optional<std::string> Crypto::tripleDesCbcEncrypt(
    std::string_view bytes, std::string_view key, std::string_view iv)
{
    return tripleDes(bytes, key, iv, true);
}

std::optional<std::string> Crypto::tripleDesCbcDecrypt(
    std::string_view bytes, std::string_view key, std::string_view iv)
{
    return tripleDes(bytes, key, iv, false);
}

std::string Crypto::hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The unsigned type matters: a negative char would shift to a negative index. Byte 0xE9 gives
    // 14 and 9, so "e9".
    for (unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0f]);
    }
    return out;
}

std::string Crypto::md5Hex(std::string_view bytes) { return hex(digest(EVP_md5(), bytes)); }

std::string Crypto::hmacSha256Hex(std::string_view key, std::string_view bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, &length))
        return {};
    return hex(std::string_view(reinterpret_cast<const char*>(out), length));
}

bool Crypto::equalInConstantTime(std::string_view a, std::string_view b)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same count from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Crypto::sha1(std::string_view bytes) { return digest(EVP_sha1(), bytes); }

std::string Crypto::sha1Hex(std::string_view bytes) { return hex(sha1(bytes)); }

std::string Crypto::base64Encode(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes become 24 bits, cut into four 6-bit indexes. "Man" is 0x4D616E, which gives
        // 19, 22, 5 and 46, so "TWFu".
        unsigned triple = (static_cast<unsigned char>(bytes[i]) << 16)
            | (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(alphabet[(triple >> 18) & 63]);
        out.push_back(alphabet[(triple >> 12) & 63]);
        out.push_back(alphabet[(triple >> 6) & 63]);
        out.push_back(alphabet[triple & 63]);
    }
    // One or two bytes may remain. They sit at the top of the 24 bits with zeros below: "M" is
    // 0x4D0000, giving 19 and 16, then two "=", so "TQ==".
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned triple = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            triple |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(alphabet[(triple >> 18) & 63]);
        out.push_back(alphabet[(triple >> 12) & 63]);
        out.push_back(rest == 2 ? alphabet[(triple >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Crypto::base64Decode(std::string_view text)
{
    // Empty text passes this check and decodes to an empty string, not to nothing.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        unsigned quad = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            int value = 0;
            // "=" counts as padding only in the last two places of the last group. Elsewhere it
            // falls to base64Value and is refused.
            if (c == '=' && last && k >= 2) {
                ++padding;
            } else {
                // Padding may only close the text, and nothing may follow it.
                if (padding > 0)
                    return std::nullopt;
                value = base64Value(c);
                if (value < 0)
                    return std::nullopt;
            }
            // Padding still shifts in six zero bits, so the real bits land where the byte
            // extraction below expects them.
            quad = (quad << 6) | static_cast<unsigned>(value);
        }
        out.push_back(static_cast<char>((quad >> 16) & 0xff));
        // Each "=" stands for one byte less: "TQ==" gives 0x4D0000 with a padding of 2, so only
        // "M" is kept.
        if (padding < 2)
            out.push_back(static_cast<char>((quad >> 8) & 0xff));
        if (padding < 1)
            out.push_back(static_cast<char>(quad & 0xff));
    }
    return out;
}

} // namespace foundation
