// JpegEncoder writes an image as baseline JPEG bytes (libjpeg), dropping any
// alpha. Quality runs from 0 to 1, as the avatar upload states it.
#pragma once

#include <optional>
#include <string>

namespace ui {
class Image;
}

class JpegEncoder {
public:
    // Nothing when the image has no pixels or the encoder fails.
    static std::optional<std::string> encode(const ui::Image& image, double quality);
};
