// CaptchaImage draws the stand-in services' captchas: the digits of a text,
// each turned and shifted a little, over a noisy background of dots and
// lines, as PNG bytes (Cairo).
#pragma once

#include <cstdint>
#include <string>

namespace standin {

class CaptchaImage {
public:
    // Four random digits.
    static std::string randomText();
    // `width` x `height` pixels; empty when drawing fails.
    static std::string png(const std::string& text, std::uint32_t seed, int width = 120, int height = 44);
};

} // namespace standin
