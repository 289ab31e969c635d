/*
 * Checks an on-disk cache of web responses against the test book service and a clock the tests
 * move themselves. A lookup either answers from stored files or answers nothing and starts a
 * background fetch, so tests look up twice: the first call fills the files and the second is
 * judged. The number of requests the service saw tells whether an answer came from disk. The other
 * tests cover damaged descriptions, the size limit and the digests that name the files.
 */
#include "storepages/CustomURLCache.h"
#include "storepages/Util.h"
#include "tests/storepages/StoreFixture.h"

#include "platform/foundation/RunLoop.h"

#include <fstream>

namespace {

class CustomURLCacheTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The switch sits on the shared instance but also governs the separate caches that
        // makeCache builds, so it is set before each test and turned off again in TearDown.
        CustomURLCache::shareInstance().setUseCache(true);
    }
    void TearDown() override
    {
        CustomURLCache::shareInstance().setUseCache(false);
        StoreFixture::TearDown();
    }

    // Each call uses the same folder, so a second cache finds what the first one stored. The
    // lifetime is in seconds.
    std::unique_ptr<CustomURLCache> makeCache(std::int32_t lifetime)
    {
        return std::make_unique<CustomURLCache>(1 << 20, 1 << 20, home() / "web", lifetime);
    }
    net::HttpRequest request(const std::string& path, const std::string& method = "GET")
    {
        net::HttpRequest made;
        made.url = service().baseUrl() + path;
        made.method = method;
        return made;
    }
    int fetchesOf(const std::string& path)
    {
        int count = 0;
        for (const auto& seen : service().requests())
            count += seen.path == "/" + path;
        return count;
    }
    // Looks up and lets any fetch it started finish.
    std::optional<net::CachedURLResponse> lookup(CustomURLCache& cache, const net::HttpRequest& made)
    {
        // The answer is taken before the wait, so a lookup that had to fetch still returns nothing
        // even though the files may exist by the time it returns.
        auto answer = cache.cachedResponseForRequest(made);
        EXPECT_TRUE(waitFor([&] { return !cache.isFetching(made.url); }));
        foundation::RunLoop::drain();
        return answer;
    }
    std::filesystem::path dataFile(CustomURLCache& cache, const net::HttpRequest& made)
    {
        return cache.cacheFilePath(CustomURLCache::cacheRequestFileName(made.url));
    }

    static constexpr const char* kStyle = "store/assets/store.css";
};

TEST_F(CustomURLCacheTest, aStoredPageServesLaterLookupsUntilItsLifetimeEnds)
{
    auto cache = makeCache(60);
    const auto style = request(kStyle);
    // The first lookup answers nothing and fetches in the background.
    EXPECT_FALSE(lookup(*cache, style));
    EXPECT_EQ(fetchesOf(kStyle), 1);
    ASSERT_TRUE(std::filesystem::exists(dataFile(*cache, style)));
    EXPECT_EQ(dataFile(*cache, style).parent_path(), home() / "web" / "URLCACHE");

    // An age of exactly 60 seconds still counts as fresh; the further 1.5 seconds below make it
    // 61.5, past the limit.
    advance(60);
    auto served = lookup(*cache, style);
    ASSERT_TRUE(served);
    EXPECT_EQ(fetchesOf(kStyle), 1);
    EXPECT_EQ(served->response.url, style.url);
    EXPECT_EQ(served->response.mimeType, "text/css");
    EXPECT_EQ(served->response.textEncodingName, "utf-8");
    EXPECT_EQ(served->response.expectedContentLength, static_cast<long long>(served->data.size()));
    EXPECT_NE(served->data.find(".book-row"), std::string::npos);

    // 61 seconds after it was stored it is dropped and fetched again.
    advance(1.5);
    EXPECT_FALSE(lookup(*cache, style));
    EXPECT_EQ(fetchesOf(kStyle), 2);

    // Without a lifetime a stored page never expires.
    auto lasting = makeCache(0);
    // The files are the ones the first cache fetched the second time, so an unchanged count of 2
    // after ten days shows that they were reused.
    advance(10 * 86400);
    EXPECT_TRUE(lookup(*lasting, style));
    EXPECT_EQ(fetchesOf(kStyle), 2);
}

TEST_F(CustomURLCacheTest, whenTheSharedCacheServesNothingEveryLookupFetchesAnew)
{
    auto cache = makeCache(0);
    const auto style = request(kStyle);
    lookup(*cache, style);
    // Lifetime 0 rules out expiry, so the second fetch can only come from the switch.
    CustomURLCache::shareInstance().setUseCache(false);
    EXPECT_FALSE(lookup(*cache, style));
    EXPECT_EQ(fetchesOf(kStyle), 2);
    // The files were deleted and stored again by the new fetch.
    EXPECT_TRUE(std::filesystem::exists(dataFile(*cache, style)));
}

TEST_F(CustomURLCacheTest, onlyOneFetchRunsPerAddressAndPostsAreNotServedFromFiles)
{
    auto cache = makeCache(0);
    const auto style = request(kStyle);
    EXPECT_FALSE(cache->cachedResponseForRequest(style));
    EXPECT_TRUE(cache->isFetching(style.url));
    // This lookup comes while the first fetch is still running, so it must neither answer nor
    // start another; the count of 1 below confirms it.
    EXPECT_FALSE(cache->cachedResponseForRequest(style));
    ASSERT_TRUE(waitFor([&] { return !cache->isFetching(style.url); }));
    foundation::RunLoop::drain();
    EXPECT_EQ(fetchesOf(kStyle), 1);

    auto post = style;
    post.method = "POST";
    // The file for this address is on disk by now, so the empty answer is due to the method alone,
    // and no fetch starts either.
    EXPECT_FALSE(cache->cachedResponseForRequest(post));
    EXPECT_FALSE(cache->isFetching(post.url));
    EXPECT_EQ(fetchesOf(kStyle), 1);

    // A failed fetch stores nothing.
    const auto missing = request("store/assets/none.css");
    EXPECT_FALSE(lookup(*cache, missing));
    EXPECT_FALSE(std::filesystem::exists(dataFile(*cache, missing)));

    cache->removeCachedResponseForRequest(style);
    EXPECT_FALSE(std::filesystem::exists(dataFile(*cache, style)));
}

// A description whose strings hold a NUL byte (a damaged file) made libplist
// assert on every lookup of the page; the page is served, those values read
// as missing.
TEST_F(CustomURLCacheTest, descriptionStringWithANulByteDoesNotAbortTheLookup)
{
    auto cache = makeCache(0);
    const auto style = request(kStyle);
    lookup(*cache, style);
    ASSERT_TRUE(std::filesystem::exists(dataFile(*cache, style)));
    using namespace std::string_literals;
    // The s suffix keeps the full length, since a plain C string would end at the first NUL. The
    // time is split into two literals because \065 would otherwise be read as one octal escape,
    // giving the character 5 instead of a NUL followed by 65.
    const std::string description
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          "<key>time</key><string>17\0"
          "65000000</string>"
          "<key>MIMEType</key><string>text/css</string>"
          "<key>textEncodingName</key><string>utf\0-8</string></dict></plist>"s;
    {
        std::ofstream(cache->cacheFilePath(CustomURLCache::cacheRequestOtherInfoFileName(style.url)),
            std::ios::binary | std::ios::trunc)
            << description;
    }
    auto served = lookup(*cache, style);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->response.mimeType, "text/css");
    EXPECT_EQ(served->response.textEncodingName, "");
    EXPECT_EQ(fetchesOf(kStyle), 1);
}

TEST_F(CustomURLCacheTest, theSizeLimitKeepsFortyMegabytesAndClearsOneByteMore)
{
    auto cache = makeCache(0);
    const auto big = cache->cacheFilePath("big");
    struct Case {
        // 40 * 1024 * 1024 is 41943040: a folder of exactly that size stays, and one byte more
        // clears it.
        std::uintmax_t bytes;
        bool kept;
    } cases[] = { { 41943040, true }, { 41943041, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Sparse files: the size counts, not the blocks.
        {
            std::ofstream(cache->cacheFilePath("big"), std::ios::binary);
        }
        std::filesystem::resize_file(big, c.bytes);
        EXPECT_EQ(cache->totalCacheSize(), c.bytes);
        bool checked = false;
        cache->removeCacheWhenMaxDiskStorage([&] { checked = true; });
        ASSERT_TRUE(waitFor([&] { return checked; }));
        EXPECT_EQ(std::filesystem::exists(big), c.kept);
    }
    EXPECT_EQ(cache->totalCacheSize(), 0u);
    EXPECT_EQ(CustomURLCache::sizeOfFile(home() / "none"), "Zero KB");
}

TEST_F(CustomURLCacheTest, digestsNameFilesFromEveryUtf8Byte)
{
    // The last row passes the length 3 so that the string really holds a NUL; its expected digests
    // are those of "a" alone, so hashing stops at the first NUL.
    struct Case {
        std::string text, md5, sha1;
    } cases[] = {
        { "雾港来信", "8c9d0cea85ff7612771ff8ea91f799b3", "52ca36ab31d18685364db1ff20a9871355803676" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { std::string("a\0b", 3), "0cc175b9c0f1b6a831c399e269772661",
            "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Util::md5Hash(c.text), c.md5);
        EXPECT_EQ(Util::sha1(c.text), c.sha1);
    }
    EXPECT_EQ(CustomURLCache::cacheRequestOtherInfoFileName("abc"), Util::md5Hash("abc-otherInfo"));
}

} // namespace
