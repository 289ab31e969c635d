#include "shellui/CoverImageCache.h"
#include "reader/ChapterManager.h"
#include "tests/shelf/ShelfFixture.h"

#include <fstream>

class CoverImageCacheTest : public ShelfFixture { };

// A cover arrives from the stand-in, is kept on disk and is found there at
// once afterwards; a damaged file or a missing book leaves the placeholder.
TEST_F(CoverImageCacheTest, coverIsFetchedKeptOnDiskAndBrokenOnesKeepThePlaceholder)
{
    auto& cache = CoverImageCache::shared();
    std::string base = ChapterManager::coverImageBaseAddress();
    struct Case {
        const char* name;
        std::string url;
        bool arrives;
    };
    for (const auto& c : { Case { "drawn cover", base + "novels/10001.png", true },
             Case { "unknown book draws from its name", base + "novels/zz.png", true },
             Case { "not found", base + "novels/.png", false } }) {
        SCOPED_TRACE(c.name);
        auto view = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, 94, 130 });
        auto placeholder = ui::Image::filled(ui::Color::white(1), { 2, 2 });
        std::optional<bool> result;
        cache.setImage(view, c.url, placeholder, [&](bool ok) { result = ok; });
        EXPECT_EQ(view->image(), placeholder);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.arrives);
        EXPECT_EQ(view->image() != placeholder, c.arrives);
        EXPECT_EQ(cache.imageFromDiskCache(c.url) != nullptr, c.arrives);
    }
    // A file on disk that is no picture gives nothing.
    std::string broken = base + "novels/broken.png";
    auto path = cache.diskPath(broken);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "not a picture";
    EXPECT_FALSE(cache.imageFromDiskCache(broken));
}

// Avatars change at the same address: a fresh load shows the picture without
// keeping it on disk, and a newer load of the same view drops the older one.
TEST_F(CoverImageCacheTest, aFreshLoadKeepsNothingOnDiskAndANewerLoadWins)
{
    auto& cache = CoverImageCache::shared();
    std::string base = ChapterManager::coverImageBaseAddress();
    auto view = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, 94, 130 });
    auto placeholder = ui::Image::filled(ui::Color::white(1), { 2, 2 });
    bool olderCalled = false;
    std::optional<bool> result;
    cache.setFreshImage(view, base + "novels/.png", placeholder, [&](bool) { olderCalled = true; });
    cache.setFreshImage(view, base + "novels/10001.png", placeholder, [&](bool ok) { result = ok; });
    EXPECT_EQ(view->image(), placeholder);
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_NE(view->image(), placeholder);
    EXPECT_FALSE(olderCalled);
    EXPECT_FALSE(std::filesystem::exists(cache.diskPath(base + "novels/10001.png")));
}
