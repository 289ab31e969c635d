// CoverImageCache loads cover pictures from the network into image views and
// keeps them on disk (Library/Caches/covers/<key>), where a later look-up
// finds them at once. A view shows its placeholder while its load runs; a
// newer load or cancel() for the same view drops the older one, so a reused
// cell never shows the cover of the book it showed before. Downloads land in
// a temporary file and are moved into place only after a complete reply; a
// file that does not decode counts as an error. Pictures are decoded off the
// main thread. Loads are keyed on the view's ownership, not its address, so a
// view made where a freed one was never takes that one's reply. Main thread.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net {
class HttpClient;
class HttpTask;
} // namespace net

class CoverImageCache {
public:
    static CoverImageCache& shared();

    // The disk store's key for an address.
    static std::string cacheKey(const std::string& url);
    std::filesystem::path diskPath(const std::string& url) const;
    // The picture kept on disk for the address, or nothing.
    std::shared_ptr<ui::Image> imageFromDiskCache(const std::string& url);

    // Shows `placeholder`, then the picture once loaded; `completion` gets
    // whether it arrived (not called for a load dropped by a newer one).
    void setImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
        std::shared_ptr<ui::Image> placeholder, std::function<void(bool ok)> completion = nullptr);
    // As setImage, without the disk store, for pictures that change at the
    // same address (avatars): the reply is read into memory, at most
    // kFreshLimitBytes, as PNG or JPEG at scale 2.
    static constexpr std::size_t kFreshLimitBytes = 2 * 1024 * 1024;
    void setFreshImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
        std::shared_ptr<ui::Image> placeholder, std::function<void(bool ok)> completion = nullptr);
    void cancel(const ui::ImageView& view);

private:
    using ViewKey = std::weak_ptr<const ui::View>;
    CoverImageCache();
    bool isCurrent(const ViewKey& view, unsigned long long token) const;
    // Shows the decoded picture (or nothing) if the load is still the view's own.
    void finish(const std::weak_ptr<ui::ImageView>& view, unsigned long long token,
        std::shared_ptr<ui::Image> image, const std::function<void(bool)>& completion);
    struct Pending {
        unsigned long long token = 0;
        std::shared_ptr<net::HttpTask> task;
    };
    std::unique_ptr<net::HttpClient> m_client;
    std::map<ViewKey, Pending, std::owner_less<>> m_pending;
    std::map<std::string, std::weak_ptr<ui::Image>> m_memory;
    unsigned long long m_nextToken = 1;
};
