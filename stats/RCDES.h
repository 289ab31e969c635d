// RCDES is the record files' cipher layer: triple-DES in CBC mode with PKCS#7
// padding over the UTF-8 text, carried as Base64. The key and vector are
// settings whose defaults are the client's own; a text that does not decrypt
// under the configured key is tried with the built-in one, so files written
// before a key change stay readable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class RCDES {
public:
    enum Operation { Encrypt = 0, Decrypt = 1 };

    // Encrypt: Base64 of the cipher text of `text`. Decrypt: the plain text of
    // the Base64 `text`. Nothing when the key is unusable or, on decryption,
    // when the padding or the UTF-8 does not check out.
    static std::optional<std::string> TripleDES(
        std::string_view text, Operation operation, std::string_view key);

    // With the configured key.
    static std::optional<std::string> encryptString(std::string_view text);
    // With the configured key, then with the built-in one.
    static std::optional<std::string> decryptString(std::string_view text);
};
