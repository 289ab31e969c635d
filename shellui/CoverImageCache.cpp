/*
 * Fills image views with pictures fetched by address, through a disk store or straight from
 * memory. A load takes a number from m_nextToken and records it with its task in m_pending under
 * the view; its result is shown only while that record still carries the same number. Requests go
 * out through m_client, decoding runs on the global queue, and decoded pictures return to finish()
 * on the main queue. setImage looks in memory and on disk first, while setFreshImage goes to the
 * network each time.
 */
#include "shellui/CoverImageCache.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Queue.h"
#include "platform/net/HttpClient.h"

#include <system_error>

CoverImageCache& CoverImageCache::shared()
{
    static CoverImageCache cache;
    return cache;
}

CoverImageCache::CoverImageCache()
    : m_client(std::make_unique<net::HttpClient>())
{
}

// MD5 in hex turns an address of any length, slashes included, into 32 characters that can serve
// as one file name.
std::string CoverImageCache::cacheKey(const std::string& url) { return foundation::Crypto::md5Hex(url); }

std::filesystem::path CoverImageCache::diskPath(const std::string& url) const
{
    return foundation::AppHome::library() / "Caches" / "covers" / cacheKey(url);
}

std::shared_ptr<ui::Image> CoverImageCache::imageFromDiskCache(const std::string& url)
{
    auto path = diskPath(url);
    std::string memoryKey = path.string();
    // m_memory holds weak references, so an entry answers only while something else still holds
    // the picture; after that the look-up falls through to the file.
    if (auto it = m_memory.find(memoryKey); it != m_memory.end())
        if (auto image = it->second.lock())
            return image;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    auto image = ui::Image::fromFile(path);
    if (image)
        m_memory[memoryKey] = image;
    return image;
}

bool CoverImageCache::isCurrent(const ViewKey& view, unsigned long long token) const
{
    // If a view's load has token 5 and a newer one takes 6, the reply for 5 finds 6 here and is
    // dropped. No entry at all, after a cancel or a finished load, also answers false.
    auto it = m_pending.find(view);
    return it != m_pending.end() && it->second.token == token;
}

void CoverImageCache::cancel(const ui::ImageView& view)
{
    auto it = m_pending.find(view.weak_from_this());
    if (it == m_pending.end())
        return;
    // The entry goes before the task is cancelled, so a reply set off by the cancel finds nothing
    // to match and is ignored.
    auto task = std::move(it->second.task);
    m_pending.erase(it);
    if (task)
        task->cancel();
}

void CoverImageCache::finish(const std::weak_ptr<ui::ImageView>& weakView, unsigned long long token,
    std::shared_ptr<ui::Image> image, const std::function<void(bool)>& completion)
{
    const ViewKey key = weakView;
    if (!isCurrent(key, token))
        return; // dropped by a newer load or a cancel
    // Erasing before the completion runs lets the completion start a new load for the same view
    // without losing that load's entry here.
    m_pending.erase(key);
    auto view = weakView.lock();
    if (view && image)
        view->setImage(image);
    if (completion && view)
        completion(image != nullptr);
}

void CoverImageCache::setImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
    std::shared_ptr<ui::Image> placeholder, std::function<void(bool)> completion)
{
    if (!view)
        return;
    // Cancelled even when the picture is in store, or an older reply could later replace it.
    cancel(*view);
    if (auto cached = imageFromDiskCache(url)) {
        view->setImage(cached);
        if (completion)
            completion(true);
        return;
    }
    view->setImage(std::move(placeholder));
    auto path = diskPath(url);
    // Without a folder to download into no request starts: the placeholder stays and the
    // completion hears false.
    if (!foundation::PrivateFiles::makeFolders(path.parent_path())) {
        if (completion)
            completion(false);
        return;
    }
    unsigned long long token = m_nextToken++;
    net::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 60;
    request.downloadTarget = path;
    std::weak_ptr<ui::ImageView> weakView = view;
    auto task
        = m_client->start(request, [this, weakView, token, path, completion](net::HttpResponse response) {
              if (!isCurrent(weakView, token))
                  return;
              if (response.error || !response.isSuccessStatus()) {
                  finish(weakView, token, nullptr, completion);
                  return;
              }
              // Decoding is blocking work; the answer comes back on the main queue.
              foundation::Queue::global().async([this, weakView, token, path, completion] {
                  auto image = ui::Image::fromFile(path);
                  if (!image) {
                      std::error_code error;
                      std::filesystem::remove(path, error); // a damaged file is not kept
                  }
                  // m_memory and m_pending are touched back on the main queue, not on the decoding
                  // one. finish() checks the token again, since the view may have been given
                  // another load during decoding.
                  foundation::Queue::main().async([this, weakView, token, image, path, completion] {
                      if (image)
                          m_memory[path.string()] = image;
                      finish(weakView, token, image, completion);
                  });
              });
          });
    m_pending[view] = { token, task };
}

void CoverImageCache::setFreshImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
    std::shared_ptr<ui::Image> placeholder, std::function<void(bool)> completion)
{
    if (!view)
        return;
    cancel(*view);
    view->setImage(std::move(placeholder));
    unsigned long long token = m_nextToken++;
    net::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 20;
    request.maxBodyBytes = kFreshLimitBytes;
    std::weak_ptr<ui::ImageView> weakView = view;
    auto task = m_client->start(request, [this, weakView, token, completion](net::HttpResponse response) {
        if (!isCurrent(weakView, token))
            return;
        if (response.error || !response.isSuccessStatus()) {
            finish(weakView, token, nullptr, completion);
            return;
        }
        foundation::Queue::global().async(
            [this, weakView, token, completion, body = std::move(response.body)] {
                std::vector<unsigned char> bytes(body.begin(), body.end());
                // PNG is tried first and JPEG when that yields nothing; if both fail, finish()
                // gets a null image and reports false.
                auto image = ui::Image::fromPngData(bytes, 2);
                if (!image)
                    image = ui::Image::fromJpegData(bytes, 2);
                foundation::Queue::main().async([this, weakView, token, image, completion] {
                    finish(weakView, token, image, completion);
                });
            });
    });
    m_pending[view] = { token, task };
}
