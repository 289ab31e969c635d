/*
 * Puts together a still reading page from the shared theme and text settings, with a menu bar at
 * each end. The settings providers have to be connected before the scene is built if the page is
 * to follow the reader's settings row, because building it reads the current theme and lays out
 * the text at once. The scene shares ownership of its views with the window, and showing or hiding
 * the bars later works on those same views.
 */
#include "tools/screenshot/ReaderScene.h"

#include "platform/ui/ImageView.h"
#include "reader/PaginateManager.h"
#include "reader/controls/ReaderSettingManager.h"
#include "reader/controls/ReadingThemeManager.h"

std::u16string ReaderScene::sampleText()
{
    std::u16string body;
    for (int i = 0; i < 12; ++i)
        body += u"　　山风吹过竹林，远处传来几声鸟鸣。他停下脚步，回头望了一眼来时的路。\n";
    return body;
}

void ReaderScene::connectSettings()
{
    // Both providers fetch the row each time they are called instead of capturing its values, so a
    // setting changed later is seen at the next call.
    PaginateManager::sharePaginateManager().setSettingsProvider([] {
        auto row = ReaderSettingManager::shareUserDataManager().readerSetting();
        return ReaderTextSettings { static_cast<double>(row->fontsize()), row->rowspace() };
    });
    ReadingThemeManager::shareReadingThemeManager().setSettingsProvider([] {
        auto row = ReaderSettingManager::shareUserDataManager().readerSetting();
        return ReaderThemeSettings { row->theme(), row->backgroundColor() };
    });
}

ReaderScene ReaderScene::build(ui::Window& window)
{
    ReaderScene scene;
    ui::Rect screen = window.bounds();
    auto theme = ReadingThemeManager::shareReadingThemeManager().currentReadingTheme();
    scene.page = BrightnessView::make(screen);
    auto background = std::make_shared<ui::ImageView>(screen);
    background->setImage(theme ? theme->backgroundImage : nullptr);
    scene.page->addSubview(background);
    // Margins of 20 at the sides and 40 above and below: a 375 by 667 window leaves 335 by 587 for
    // the text.
    scene.text
        = std::make_shared<DUVOReaderView>(ui::Rect { 20, 40, screen.width() - 40, screen.height() - 80 });
    scene.text->setContentText(sampleText());
    scene.text->renderView();
    scene.page->addSubview(scene.text);
    scene.page->addBrightnessView();
    scene.page->setShouldRasterize(true); // it stays still while the bars slide over it
    // The page goes on the window before the bars, which keeps them above it.
    window.addSubview(scene.page);
    scene.top = MenuTopView::make({ 0, 0, screen.width(), MenuTopView::kHeight });
    scene.bottom = MenuBottomView::make(
        { 0, screen.height() - MenuBottomView::kHeight, screen.width(), MenuBottomView::kHeight });
    window.addSubview(scene.top);
    window.addSubview(scene.bottom);
    return scene;
}

void ReaderScene::showBars()
{
    // The frames are worked out again from the superview's present bounds, so bars built at one
    // window size still fit after a resize.
    ui::Rect screen = top->superview() ? top->superview()->bounds() : ui::Rect {};
    top->setFrame({ 0, 0, screen.width(), MenuTopView::kHeight });
    bottom->setFrame(
        { 0, screen.height() - MenuBottomView::kHeight, screen.width(), MenuBottomView::kHeight });
    top->showToolBar();
    bottom->showToolBar();
}

void ReaderScene::hideBars()
{
    top->hideToolBar();
    bottom->hideToolBar(nullptr);
}
