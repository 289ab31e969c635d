// JPEG decoding of untrusted bytes (covers and splash images come from the network).
#include "platform/ui/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto image = ui::Image::fromJpegData({ data, data + size });
    if (image)
        image->pixel(image->pixelWidth() - 1, image->pixelHeight() - 1);
    return 0;
}
