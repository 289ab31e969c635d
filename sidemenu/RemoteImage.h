// RemoteImage shows a picture from an http(s) address in an image view: the
// placeholder at once, the picture when it has come (PNG or JPEG, at most
// 2 MB); a view that is gone or was given another address since is left alone.
// The loading is shellui's CoverImageCache (decoded off the main thread); the
// side menu adds only its named placeholders and the http(s) check.
#pragma once

#include "platform/ui/ImageView.h"

#include <memory>
#include <string>

namespace remoteimage {

void load(const std::shared_ptr<ui::ImageView>& view, const std::string& url, const std::string& placeholder);

} // namespace remoteimage
