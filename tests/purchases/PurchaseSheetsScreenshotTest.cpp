/*
 * Draws the four purchase sheets over a page of reader text, in the day and night themes, and
 * checks the pictures by counting coloured pixels in chosen areas. The theme comes from the
 * reader's settings row, which the fixture connects to the theme manager. For each shot a page is
 * built, the sheet presented, the screen captured and the sheet dismissed. The areas are given
 * from the sheet's top edge and moved to screen positions by the sheet's height, so a change of
 * height or layout calls for new areas.
 */
#include "platform/ui/ImageView.h"
#include "platform/ui/SheetPresenter.h"
#include "purchases/PurchaseVCtrl.h"
#include "reader/DUVOReaderView.h"
#include "reader/controls/ReaderSettingManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/purchases/PayFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

using foundation::Value;

namespace {

// Each sheet over a reader page, by day and by night, as a person sees it.
// READER_SHOTS_DIR keeps copies of the shots.
class PurchaseSheetsScreenshotTest : public PayFixture {
protected:
    void SetUp() override
    {
        PayFixture::SetUp();
        // The provider looks the row up at each call, so a theme that page() stores later is seen
        // without setting the provider again.
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider([] {
            auto row = ReaderSettingManager::shareUserDataManager().readerSetting();
            return ReaderThemeSettings { row->theme(), row->backgroundColor() };
        });
    }
    void TearDown() override
    {
        // Both managers are shared across tests, so the provider and the row are cleared before
        // the base fixture takes down what they rest on.
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider(nullptr);
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
        PayFixture::TearDown();
    }

    // A page of the book on the theme's background, under the root controller.
    std::shared_ptr<ui::ViewController> page(int theme)
    {
        auto& settings = ReaderSettingManager::shareUserDataManager();
        auto row = settings.readerSetting();
        row->setTheme(theme);
        row->setBackgroundColor(3);
        row->setBrightness(0);
        settings.persistentReaderSetting(row);
        // The theme is asked for after the row has been changed and stored, because the provider
        // builds its answer from that row. Asked earlier, it would give the previous shot's
        // background.
        auto readingTheme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
        auto root = std::make_shared<ui::ViewController>();
        auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, 375, 667 });
        background->setImage(readingTheme ? readingTheme->backgroundImage : nullptr);
        root->view()->addSubview(background);
        auto text = std::make_shared<DUVOReaderView>(ui::Rect { 20, 40, 335, 590 });
        std::u16string body;
        // Fourteen paragraphs give the page enough text to show behind the dimming.
        for (int i = 0; i < 14; ++i)
            body += u"　　婶子从箱底翻出一张海图，图上用红线连着七座岛，阿栀的手指停在最后一座岛上。\n";
        text->setContentText(body);
        text->renderView();
        root->view()->addSubview(text);
        window->setRootViewController(root);
        return root;
    }

    // Presents the sheet over a new page, saves the picture under the theme's name and returns it
    // for the pixel checks. With theme 1, "purchase-chapter" becomes "purchase-chapter-night.png";
    // theme 0 gives the "-day" file.
    std::shared_ptr<ui::Image> shoot(
        const std::shared_ptr<ui::ViewController>& sheet, int theme, const std::string& name)
    {
        auto root = page(theme);
        ui::SheetPresenter::present(*root, sheet, true, nullptr, { 0.25, 0.5, true, {} });
        host.advance(0.3);
        auto shot = host.screenshot();
        const std::string file = name + (theme ? "-night.png" : "-day.png");
        EXPECT_TRUE(shot->writePng(home() / file));
        if (const char* dir = std::getenv("READER_SHOTS_DIR")) {
            EXPECT_TRUE(shot->writePng(std::filesystem::path(dir) / file));
        }
        // The picture is already taken, so the sheet can go without animation; the short advance
        // lets the dismissal finish before the next page replaces the root.
        ui::SheetPresenter::dismiss(*sheet, false);
        host.advance(0.1);
        return shot;
    }

    // Orange digits inked in a line of the sheet (points, from the sheet's top).
    static int orangeInk(const ui::Image& shot, double sheetHeight, ui::Rect line)
    {
        // The sheet stands on the bottom edge of a screen 667 points high. For a sheet 267 points
        // high the top is at 400, so a line at y 51 is looked for at 451.
        line.origin.y += 667 - sheetHeight;
        return testsupport::inkedPixels(
            shot, line, 2, [](int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 90; });
    }
    // Counts nearly black pixels: the three channels must add up to less than 300 of a possible
    // 765.
    static int darkInk(const ui::Image& shot, double sheetHeight, ui::Rect area)
    {
        area.origin.y += 667 - sheetHeight;
        return testsupport::inkedPixels(shot, area, 2, [](int r, int g, int b) { return r + g + b < 300; });
    }

    // The limit of 550 also takes in mid-grey text, which darkInk would miss.
    static int darkInkBelow(const ui::Image& shot, double sheetHeight, ui::Rect area)
    {
        area.origin.y += 667 - sheetHeight;
        return testsupport::inkedPixels(shot, area, 2, [](int r, int g, int b) { return r + g + b < 550; });
    }

    // Samples one pixel 6 points from the left and 3 points below the sheet's top, and one on the
    // page 20 points from the screen's top. Positions are doubled because the shot has two pixels
    // to a point. The sheet must average above 225 per channel in both themes, while the page must
    // stay below 140 by day and 40 by night.
    void expectSheetLook(const ui::Image& shot, double height, int theme)
    {
        // The sheet's white ground, and the page above it dimmed.
        auto [r, g, b] = testsupport::rgbOf(shot.pixel(2 * 6, int(2 * (667 - height + 3))));
        EXPECT_GT(r + g + b, 3 * 225);
        auto [pr, pg, pb] = testsupport::rgbOf(shot.pixel(2 * 6, 2 * 20));
        EXPECT_LT(pr + pg + pb, theme ? 3 * 40 : 3 * 140);
    }
};

TEST_F(PurchaseSheetsScreenshotTest, everySheetReadsRightByDayAndByNight)
{
    // The user is a VIP, so the offers carry a second price and the orange VIP note that the
    // counts below look for.
    setBalance(100, true);
    auto chapter = open(kNovel, BookType::OnlineNovel, 5);
    Value offer;
    downloads().chapterPurchaseInfo(
        chapter, [&](const Value& reply) { offer = reply; }, false, nullptr);
    ASSERT_TRUE(waitFor([&] { return !offer.is_null(); }));
    Value batch;
    downloads().batchChapterInfo(
        chapter, 50, [&](const Value& reply) { batch = reply; }, nullptr);
    ASSERT_TRUE(waitFor([&] { return !batch.is_null(); }));
    // The printed book's offer is written by hand with its own VIP price, so this sheet needs no
    // request.
    Value printed { { "status", 1 },
        { "data", { { "title", "纸墨小记" }, { "currency", 60 }, { "isVip", 1 }, { "currencyVip", 48 } } } };

    // The same offers serve both themes; the sheets are made anew for each shot.
    for (int theme : { 0, 1 }) {
        SCOPED_TRACE(theme);
        {
            auto sheet = std::dynamic_pointer_cast<PurchaseVCtrl>(sheets().makePurchaseSheet(offer));
            auto shot = shoot(sheet, theme, "purchase-chapter");
            expectSheetLook(*shot, PurchaseSheets::kPurchaseHeight, theme);
            // "应付金额：5 阅读币 4阅读币 (VIP会员专享)": the 4 and the VIP note orange; the balance's 100
            // too.
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kPurchaseHeight, { 17, 51, 341, 18 }), 60);
            // The counts are lower bounds rather than exact figures, so small differences in how
            // glyphs are drawn do not fail the test.
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kPurchaseHeight, { 17, 73, 120, 18 }), 20);
            // The cancel button's title is inside the sheet.
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kPurchaseHeight, { 150, 350, 75, 44 }), 20);
            EXPECT_GT(darkInk(*shot, PurchaseSheets::kPurchaseHeight, { 60, 10, 255, 24 }), 100);
        }
        {
            auto shot = shoot(sheets().makeBatchPurchaseSheet(batch), theme, "purchase-batch");
            expectSheetLook(*shot, PurchaseSheets::kBatchPurchaseHeight, theme);
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kBatchPurchaseHeight, { 17, 17, 200, 20 }), 20);
            // The amount line sits lower here than on the chapter sheet, at 123 instead of 51, so
            // the areas cannot be shared between the two.
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kBatchPurchaseHeight, { 17, 123, 341, 18 }), 60);
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kBatchPurchaseHeight, { 150, 290, 75, 44 }), 20);
            // Both lines of the note are whole: the second ends above the cancel button.
            EXPECT_GT(darkInkBelow(*shot, PurchaseSheets::kBatchPurchaseHeight, { 17, 255, 341, 18 }), 100);
        }
        {
            auto shot = shoot(sheets().makeTushuPurchaseSheet(printed), theme, "purchase-printed");
            expectSheetLook(*shot, PurchaseSheets::kTushuPurchaseHeight, theme);
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kTushuPurchaseHeight, { 17, 51, 341, 18 }), 60);
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kTushuPurchaseHeight, { 150, 193, 75, 44 }), 20);
        }
        {
            auto shot = shoot(sheets().makeOffLinePurchaseSheet(), theme, "purchase-offline");
            expectSheetLook(*shot, PurchaseSheets::kOffLineHeight, theme);
            // This panel is checked for dark text in its middle block and for the orange title
            // below it, not for a price line.
            EXPECT_GT(darkInk(*shot, PurchaseSheets::kOffLineHeight, { 17, 49, 341, 104 }), 200);
            EXPECT_GT(orangeInk(*shot, PurchaseSheets::kOffLineHeight, { 150, 196, 75, 44 }), 20);
        }
    }
}

} // namespace
