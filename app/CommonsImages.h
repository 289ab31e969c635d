// The launch-size pictures: the name loaded depends on the main screen's
// pixel size (640 x 960: the base name; 640 x 1136: "-568h"; 750 x 1334:
// "-667h"; 1242 x 2208: "-736h"; anything else: "-568h").
#pragma once

#include "platform/ui/Image.h"

#include <memory>
#include <string>

class CommonsImages {
public:
    static std::string nameForScreen(const std::string& base);
    static std::string jpgNameForScreen(const std::string& base);
    static std::shared_ptr<ui::Image> image4AllDevice(const std::string& base);
    static std::shared_ptr<ui::Image> image4AllDeviceJpg(const std::string& base);
};
