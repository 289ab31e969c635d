/*
 * Checks which fonts and ink colour the page view uses by drawing it off screen and measuring the
 * result. drawPage renders a short chapter into a cairo image and turns the rows that hold ink
 * into bands, one for each run of inked rows. The tests then compare the height of the first band,
 * the title, with the second, a body line. Fixed text and theme settings and a chapter name equal
 * to the text's first line are set up beforehand and undone afterwards.
 */
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderView.h"
#include "reader/PaginateManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "tests/support/TestHome.h"

#include <cairo.h>

namespace {

// Half-open range of pixel rows: ink in rows 10 to 14 is stored as top 10 and bottom 15, which
// gives a height of 5.
struct Band {
    int top;
    int bottom;
    int height() const { return bottom - top; }
};

class DUVOReaderViewTest : public testsupport::TestHome {
protected:
    ChapterManager& chapters = ChapterManager::shareChapterManager();

    void SetUp() override
    {
        TestHome::SetUp();
        PaginateManager::sharePaginateManager().setSettingsProvider([] {
            return ReaderTextSettings { 18, 0 };
        });
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider([] {
            return ReaderThemeSettings { 0, 3 };
        });
        chapters.setBookEnterType(ChapterManager::BookStore);
        chapters.bookStoreChapterName = "第一章";
    }
    void TearDown() override
    {
        PaginateManager::sharePaginateManager().setSettingsProvider(nullptr);
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider(nullptr);
        chapters.setBookEnterType(ChapterManager::Bookshelf);
        chapters.bookStoreChapterName.reset();
        chapters.setBookType(ChapterManager::OnlineNovel);
        TestHome::TearDown();
    }

    // Draws the page at scale 2, saves it beside the test, and answers the
    // bands of rows that hold ink and the darkest ink.
    std::vector<Band> drawPage(bool firstPage, const std::string& pngName, unsigned* darkest = nullptr)
    {
        // 335 × 602 points at scale 2 fill the 670 × 1204 pixel surface below; the sizes must
        // change together.
        auto view = std::make_shared<DUVOReaderView>(ui::Rect(0, 0, 335, 602));
        view->setContentText(u"第一章\n\t天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。\n\t寒来暑往，秋收冬藏。闰余"
                             u"成岁，律吕调阳。");
        firstPage ? view->renderView2() : view->renderView();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 670, 1204);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, 2, 2);
        view->draw(cr, view->bounds());
        cairo_destroy(cr);
        // Cairo requires a flush before the pixels are read directly.
        cairo_surface_flush(surface);
        EXPECT_EQ(cairo_surface_write_to_png(surface, (home() / pngName).c_str()), CAIRO_STATUS_SUCCESS);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<Band> bands;
        bool inBand = false;
        // Starts at white, so the first opaque pixel with a blue value under 255 replaces it.
        unsigned darkestValue = 0xFFFFFFFF;
        for (int y = 0; y < 1204; ++y) {
            bool inked = false;
            for (int x = 0; x < 670; ++x) {
                // Rows are found by stride, which may be wider than the pixels need. ARGB32
                // colours are multiplied by alpha, so a half-covered edge looks darker than the
                // ink really is; that is why only opaque pixels compete, by their blue channel.
                auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
                if ((pixel >> 24) == 0xFF && (pixel & 0xFF) < (darkestValue & 0xFF))
                    darkestValue = pixel;
                // The surface starts out transparent, so alpha alone marks ink; values up to 0x40
                // are faint edges and don't count.
                inked = inked || (pixel >> 24) > 0x40;
            }
            if (inked && !inBand)
                bands.push_back({ y, y + 1 });
            if (inked)
                bands.back().bottom = y + 1;
            inBand = inked;
        }
        cairo_surface_destroy(surface);
        if (darkest)
            *darkest = darkestValue;
        return bands;
    }
};

TEST_F(DUVOReaderViewTest, firstPageDrawsTheTitleInTheTitleFont)
{
    unsigned darkest = 0;
    auto bands = drawPage(true, "first-page.png", &darkest);
    ASSERT_GE(bands.size(), 3u);
    // Title font 28 points against body 18.
    EXPECT_GT(bands[0].height(), bands[1].height() * 1.3);
    // Ink in the theme's article colour (#2B2B2B for the white theme).
    EXPECT_NEAR(static_cast<int>((darkest >> 16) & 0xFF), 0x2B, 4);
}

TEST_F(DUVOReaderViewTest, otherPagesAndLocalTextsUseTheBodyFontThroughout)
{
    auto plain = drawPage(false, "later-page.png");
    // Set before drawing, so that renderView2, which enlarges the title of an online chapter, must
    // keep the body font here.
    chapters.setBookType(ChapterManager::LocalText);
    auto local = drawPage(true, "local-first-page.png");
    for (const auto& bands : { plain, local }) {
        ASSERT_GE(bands.size(), 3u);
        // A title font would make the first band about 56% taller, well outside the 20% allowed
        // for differing characters.
        EXPECT_NEAR(bands[0].height(), bands[1].height(), bands[1].height() * 0.2);
    }
}

} // namespace
