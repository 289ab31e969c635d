#include "sidemenu/RemoteImage.h"

#include "platform/net/HttpClient.h"

#include <map>

namespace remoteimage {

namespace {

    constexpr std::size_t kLimitBytes = 2 * 1024 * 1024;
    constexpr double kTimeoutSeconds = 20;

    // The address each view waits for, so a late picture never replaces a newer one.
    std::map<const ui::ImageView*, std::string>& pending()
    {
        static std::map<const ui::ImageView*, std::string> views;
        return views;
    }

} // namespace

void load(const std::shared_ptr<ui::ImageView>& view, const std::string& url, const std::string& placeholder)
{
    if (!view)
        return;
    view->setImage(ui::Image::named(placeholder));
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        pending().erase(view.get());
        return;
    }
    pending()[view.get()] = url;
    static net::HttpClient client;
    net::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = kTimeoutSeconds;
    request.maxBodyBytes = kLimitBytes;
    std::weak_ptr<ui::ImageView> weak = view;
    const ui::ImageView* key = view.get();
    client.start(std::move(request), [weak, key, url](net::HttpResponse response) {
        auto view = weak.lock();
        auto found = pending().find(key);
        if (found == pending().end() || found->second != url)
            return;
        pending().erase(found);
        if (!view || response.error || !response.isSuccessStatus())
            return;
        std::vector<unsigned char> bytes(response.body.begin(), response.body.end());
        auto image = ui::Image::fromPngData(bytes, 2);
        if (!image)
            image = ui::Image::fromJpegData(bytes, 2);
        if (image)
            view->setImage(image);
    });
}

} // namespace remoteimage
