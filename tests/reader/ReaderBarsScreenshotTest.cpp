/*
 * Draws the reader's page with both bars over it on the headless host and checks the picture by
 * probing single pixels and counting inked ones. shootReader builds the whole scene and returns
 * the shot, so a test has to store its settings, open a novel and clear the window first. Theme
 * and background reach the drawing through providers that SetUp installs on shared managers and
 * TearDown takes off again. One test compares day with night, the other changes bars that already
 * stand still and shoots again.
 */
#include "platform/foundation/Unicode.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Renderer.h"
#include "reader/DUVOReaderView.h"
#include "reader/PaginateManager.h"
#include "reader/controls/MenuBottomView.h"
#include "reader/controls/MenuTopView.h"
#include "reader/controls/ReadingThemeManager.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

class ReaderBarsScreenshotTest : public ReaderBarsFixture {
protected:
    void SetUp() override
    {
        ReaderBarsFixture::SetUp();
        // Text settings are fixed here, so the page is laid out alike whatever the stored row
        // says.
        PaginateManager::sharePaginateManager().setSettingsProvider([] {
            return ReaderTextSettings { 18, 0 };
        });
        // The row is read on each call rather than captured, so a theme changed between two shots
        // shows in the second.
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider([] {
            auto row = ReaderSettingManager::shareUserDataManager().readerSetting();
            return ReaderThemeSettings { row->theme(), row->backgroundColor() };
        });
    }
    void TearDown() override
    {
        // The managers are shared and outlive the test, so the providers are removed before the
        // base class resets the settings they read.
        PaginateManager::sharePaginateManager().setSettingsProvider(nullptr);
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider(nullptr);
        ReaderBarsFixture::TearDown();
    }
    // A page of text on the theme's background, with both bars shown over it.
    std::shared_ptr<ui::Image> shootReader()
    {
        auto theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
        auto page = BrightnessView::make({ 0, 0, 375, 667 });
        auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, 375, 667 });
        background->setImage(theme ? theme->backgroundImage : nullptr);
        page->addSubview(background);
        auto text = std::make_shared<DUVOReaderView>(ui::Rect { 20, 40, 335, 590 });
        std::u16string body;
        for (int i = 0; i < 12; ++i)
            body += u"　　山风吹过竹林，远处传来几声鸟鸣。他停下脚步，回头望了一眼来时的路。\n";
        text->setContentText(body);
        text->renderView();
        page->addSubview(text);
        // Added after the background and the text, so the dimming layer lies over both, while the
        // bars join the window later and stay outside it.
        page->addBrightnessView();
        window->addSubview(page);
        auto top = MenuTopView::make({ 0, 0, 375, MenuTopView::kHeight });
        auto bottom
            = MenuBottomView::make({ 0, 667 - MenuBottomView::kHeight, 375, MenuBottomView::kHeight });
        bottom->setTxtReadingLocation(0.5f);
        window->addSubview(top);
        window->addSubview(bottom);
        top->showToolBar();
        bottom->showToolBar();
        // Both bars start their show animation above, and the manual clock has to run on before
        // the shot catches them in place.
        advance(0.3);
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / (theme && theme->theme ? "reader-night.png" : "reader-day.png")));
        return shot;
    }
    // Counts in points on the 2x screen.
    static int inkedPixels(
        const ui::Image& shot, ui::Rect points, const std::function<bool(int, int, int)>& ink)
    {
        // The 2 is the screen scale: a rectangle 20 points high covers 40 rows of pixels, and the
        // returned count is in pixels.
        return testsupport::inkedPixels(shot, points, 2, ink);
    }
};

TEST_F(ReaderBarsScreenshotTest, barsOverAPageMatchTheirColoursByDayAndByNight)
{
    openNovel(5, 2); // the slider stands half way
    auto row = settings().readerSetting();
    row->setBrightness(0);
    row->setBackgroundColor(3);
    settings().persistentReaderSetting(row);

    for (int theme : { 0, 1 }) {
        SCOPED_TRACE(theme);
        // changeReadingTheme takes no target, so it is called only when the stored theme differs
        // from the one this pass wants.
        if (row->theme() != theme)
            settings().changeReadingTheme();
        window->setBackgroundColor(ui::Color::black());
        // Walks a copy of the list, because removing a view changes the window's own list during
        // the loop.
        for (auto& subview : std::vector(window->subviews()))
            subview->removeFromSuperview();
        auto shot = shootReader();
        // 375 by 667 points at scale 2 give 750 by 1334 pixels, and the probes below hold only for
        // that size.
        ASSERT_EQ(shot->pixelWidth(), 750);
        ASSERT_EQ(shot->pixelHeight(), 1334);
        // Probes in pixels.
        testsupport::expectProbes(*shot,
            {
                { "top bar", 300, 20, { 38, 38, 38 } },
                { "offline button border", 538, 80, { 92, 92, 92 } },
                { "bottom bar", 400, 1100, { 38, 38, 38 } },
                { "separator", 200, 1212, { 55, 55, 55 } },
                { "slider tint left of the thumb", 120, 1152, { 237, 148, 75 } },
            },
            1, 3);
        // The captions and the offline title are drawn: grey ink on the dark bar.
        auto grey = [](int r, int g, int b) {
            // The range leaves out the bar itself at 38 and the separator at 55, so neither can
            // pass for ink.
            return r > 60 && r < 120 && std::abs(r - g) < 4 && std::abs(g - b) < 4;
        };
        EXPECT_GT(inkedPixels(*shot, { 60, 630, 255, 20 }, grey), 100);
        // The area starts at 275 points, which is pixel 550, to the right of the button border
        // probed at 538, so that edge does not count as title ink.
        EXPECT_GT(inkedPixels(*shot, { 275, 30, 60, 20 }, grey), 40);
        auto lightCaption = host.findByText(theme == 0 ? "关灯" : "开灯");
        ASSERT_TRUE(lightCaption);
        EXPECT_GT(inkedPixels(*shot, lightCaption->convertRectTo(lightCaption->bounds(), nullptr), grey), 20);
        // The page's text is drawn between the bars.
        EXPECT_GT(
            inkedPixels(*shot, { 20, 100, 335, 300 },
                [](int r, int g, int b) { return std::abs(r - g) < 30 && (r < 90 || r > 120) && b < 256; }),
            1000);
    }
}

// Still bars are copied from kept bitmaps, which hold only what lies inside
// them: the chapter bubble above the bottom bar and a change to a bar after
// its bitmap was made must still reach the screen.
TEST_F(ReaderBarsScreenshotTest, stillBarsShowTheChapterBubbleAndLaterChanges)
{
    openNovel(5, 2);
    window->setBackgroundColor(ui::Color::black());
    shootReader(); // the bars stand still and keep their bitmaps
    // Relies on shootReader adding the top bar and then the bottom bar last; in another order the
    // casts give null and the assertion below stops the test.
    auto bottom = std::dynamic_pointer_cast<MenuBottomView>(window->subviews().back());
    auto top = std::dynamic_pointer_cast<MenuTopView>(window->subviews()[window->subviews().size() - 2]);
    ASSERT_TRUE(bottom && top);

    bottom->nextChapterButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    top->offLineDownButton()->setBorderColor(ui::Color::rgb(255, 0, 0));
    auto shot = host.screenshot();
    auto bubble = bottom->chapterMessageView();
    ASSERT_FALSE(bubble->isHidden());
    // Converted to window coordinates in points. The count below needs half the bubble's pixels:
    // 100 by 40 points would be 16000 pixels, so more than 8000 must be dark. Three quarters of
    // black over white leaves about 64, under the limit of 70.
    ui::Rect shown = bubble->convertRectTo(bubble->bounds(), nullptr);
    // The bubble is black at three quarters over the light page.
    EXPECT_GT(inkedPixels(*shot, shown, [](int r, int g, int b) { return r < 70 && g < 70 && b < 70; }),
        int(shown.width() * shown.height() * 4 / 2));
    EXPECT_GT(inkedPixels(*shot,
                  top->offLineDownButton()->convertRectTo(top->offLineDownButton()->bounds(), nullptr),
                  [](int r, int g, int b) { return r > 200 && g < 40 && b < 40; }),
        20);
}
