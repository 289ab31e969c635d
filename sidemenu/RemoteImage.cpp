#include "sidemenu/RemoteImage.h"

#include "shellui/CoverImageCache.h"

namespace remoteimage {

void load(const std::shared_ptr<ui::ImageView>& view, const std::string& url, const std::string& placeholder)
{
    if (!view)
        return;
    auto& loader = CoverImageCache::shared();
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        loader.cancel(*view);
        view->setImage(ui::Image::named(placeholder));
        return;
    }
    // Avatars change at the same address: never from the disk store.
    loader.setFreshImage(view, url, ui::Image::named(placeholder));
}

} // namespace remoteimage
