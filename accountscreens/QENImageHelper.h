// QENImageHelper gives the account module its images: named app resources,
// and pictures made of a colour (the flat backgrounds of its buttons). The
// image compositions draw at the screen's scale; the plain colour images at 1.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

#include <memory>
#include <optional>
#include <string>

class QENImageHelper {
public:
    // Nothing for a missing or empty name.
    static std::shared_ptr<ui::Image> imageNamed(const std::optional<std::string>& name);

    // 1 x 1, filled with the colour.
    static std::shared_ptr<ui::Image> imageFromColor(const ui::Color& color);
    static std::shared_ptr<ui::Image> imageWithColor(const ui::Color& color, ui::Size size);
    // width x height at the screen's scale, not opaque.
    static std::shared_ptr<ui::Image> imageWithColor(const ui::Color& color, double height, double width);
    // A copy drawn with the multiply blend at the given alpha.
    static std::shared_ptr<ui::Image> imageByApplyingAlpha(double alpha, const ui::Image& image);
    // `image` drawn at its own size in the middle of `background`, which sets the size.
    static std::shared_ptr<ui::Image> addImage(const ui::Image& image, const ui::Image& background);
    static std::shared_ptr<ui::Image> combineImage(
        const ui::Image& image, const ui::Color& color, double height, double width);
};
