// Small image operations pages may call: a rectangle of a bitmap, an image
// stretched to a size, an image with stretchable caps, a one-pixel colour.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

#include <cstdint>
#include <memory>

class ImageCategories {
public:
    // Exactly the pixels of `pixels` (in the bitmap's pixel coordinates), at
    // scale 1; nothing when the rectangle is empty or not inside the bitmap.
    static std::shared_ptr<ui::Image> getSubImage(const ui::Image& image, const ui::Rect& pixels);
    // The image drawn stretched into a bitmap of `size` (scale 1).
    static std::shared_ptr<ui::Image> resizableImageWithSize(const ui::Image& image, ui::Size size);
    // The image with caps: top and bottom `heightCap`, left and right `widthCap`.
    static std::shared_ptr<ui::Image> resizableImageWithWidthCap(
        const ui::Image& image, std::int32_t widthCap, std::int32_t heightCap);
    // A 1 x 1 image of the colour.
    static std::shared_ptr<ui::Image> createImageWithColor(const ui::Color& color);
};
