/*
 * Turns record text into Base64 cipher text and back. Both directions pass through TripleDES,
 * which first cuts the key and vector to the cipher's exact sizes and swaps in the built-in ones
 * when a setting is too short. A failed step comes back as nothing, and decryptString relies on
 * that to decide whether a second attempt with the built-in key is due.
 */
#include "stats/RCDES.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "stats/RCEncryption.h"
#include "stats/RCSettings.h"

#include <glib.h>

namespace {

constexpr size_t kKeySize = 24;
constexpr size_t kVectorSize = 8;

std::string usableVector()
{
    std::string vector = RCSettings::desVector();
    if (vector.size() < kVectorSize) {
        foundation::Log::warning(
            "Statistics: the record vector setting is too short; using the built-in one");
        vector = RCSettings::kDESVectorDefault;
    }
    // Only the first 8 bytes count: a 10-byte setting loses its last two.
    return vector.substr(0, kVectorSize);
}

std::string usableKey(std::string_view key)
{
    // Length is the only test made here. A 30-byte key is cut to its first 24 bytes, and an empty
    // one is replaced like a short one.
    if (key.size() < kKeySize) {
        foundation::Log::warning("Statistics: the record key setting is too short; using the built-in one");
        key = RCSettings::kDESKeyDefault;
    }
    return std::string(key.substr(0, kKeySize));
}

} // namespace

std::optional<std::string> RCDES::TripleDES(std::string_view text, Operation operation, std::string_view key)
{
    const std::string cipherKey = usableKey(key);
    const std::string vector = usableVector();
    if (operation == Encrypt) {
        auto cipher = foundation::Crypto::tripleDesCbcEncrypt(text, cipherKey, vector);
        if (!cipher)
            return std::nullopt;
        return RCEncryption::base64StringFromData(*cipher);
    }
    auto plain = foundation::Crypto::tripleDesCbcDecrypt(
        RCEncryption::base64DataFromString(text), cipherKey, vector);
    // A wrong key can by chance leave well-formed padding, so the UTF-8 check is a second filter
    // against returning garbage as text.
    if (!plain || !g_utf8_validate(plain->data(), static_cast<gssize>(plain->size()), nullptr))
        return std::nullopt;
    return plain;
}

std::optional<std::string> RCDES::encryptString(std::string_view text)
{
    return TripleDES(text, Encrypt, RCSettings::desKey());
}

std::optional<std::string> RCDES::decryptString(std::string_view text)
{
    const std::string key = RCSettings::desKey();
    if (auto plain = TripleDES(text, Decrypt, key))
        return plain;
    // When the configured key already is the built-in one, a second attempt would only repeat the
    // first.
    if (key == RCSettings::kDESKeyDefault)
        return std::nullopt;
    return TripleDES(text, Decrypt, RCSettings::kDESKeyDefault);
}
