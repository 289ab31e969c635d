// Util names the web cache's files: hex digests of a text's UTF-8 bytes (up
// to a NUL, as a C string would end).
#pragma once

#include <string>

class Util {
public:
    // 32 lower-case hex digits.
    static std::string md5Hash(const std::string& text);
    // 40 lower-case hex digits.
    static std::string sha1(const std::string& text);
};
