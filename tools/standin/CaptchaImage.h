// CaptchaImage draws a captcha: the digits of a text, each turned and shifted
// a little, over a noisy background of dots and lines, as PNG bytes (Cairo).
#pragma once

#include <cstdint>
#include <string>

namespace accountservice {

class CaptchaImage {
public:
    // Four random digits.
    static std::string randomText();
    // Empty when drawing fails.
    static std::string png(const std::string& text, std::uint32_t seed);
};

} // namespace accountservice
