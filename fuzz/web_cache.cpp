// The web page cache's two files for one address, as a crash, a full disk or
// another program may leave them: the description (a property list with the
// time, type and encoding) and the page. The first byte picks whether the
// page file is there, the next the cache's lifetime, two more the description's
// length; the rest is the description, then the page. A lookup either serves
// the page file's bytes or removes both files. Nothing leaves the machine:
// the one fetch a stale entry starts goes to a refusing local port.
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "storepages/CustomURLCache.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

constexpr const char* kAddress = "http://127.0.0.1:9/book/1001.html?uid=7";

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
        ::setenv(proxy, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CustomURLCache* cache = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-webcache-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        CustomURLCache::shareInstance().setUseCache(true);
        return new CustomURLCache(0, 0, dir / "Caches", 0);
    }();
    if (size < 4)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::size_t infoLength = std::min<std::size_t>(data[2] | data[3] << 8, rest.size());
    const std::string_view info = rest.substr(0, infoLength);
    const std::string_view page = rest.substr(infoLength);
    // Lifetimes from none to about a day, and some that run past the clock's range.
    static constexpr std::int32_t kLifetimes[] = { 0, 1, 60, 86400, -1, INT32_MAX };
    cache->setCacheTime(data[1] < 250 ? data[1] * 400 : kLifetimes[data[1] % std::size(kLifetimes)]);

    const auto pagePath = cache->cacheFilePath(CustomURLCache::cacheRequestFileName(kAddress));
    const auto infoPath = cache->cacheFilePath(CustomURLCache::cacheRequestOtherInfoFileName(kAddress));
    std::error_code error;
    std::filesystem::remove(pagePath, error);
    std::filesystem::remove(infoPath, error);
    if (!(data[0] & 1))
        writeFile(infoPath, info);
    if (!(data[0] & 2))
        writeFile(pagePath, page);

    net::HttpRequest request;
    request.url = kAddress;
    request.method = "GET";
    const auto served = cache->cachedResponseForRequest(request);
    if (served) {
        if (served->data != page || served->response.url != kAddress)
            std::abort();
    } else if (std::filesystem::exists(pagePath, error) || std::filesystem::exists(infoPath, error)) {
        if (!(data[0] & 2)) // a page file that was there and not served is removed, with its description
            std::abort();
    }
    return 0;
}
