/*
 * Checks that a stored brightness shows up as the alpha of a view laid over the page and over both
 * menu bars. The test builds the three views at 0.1, stores 0.5, posts the change notification and
 * drains the run loop, then reads the alphas, two rendered pixels and a tap on the covered bottom
 * bar.
 */
#include "reader/controls/BrightnessView.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/Renderer.h"
#include "reader/controls/MenuBottomView.h"
#include "reader/controls/MenuTopView.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

namespace {

struct CatalogueDelegate : MenuBottomViewDelegate {
    int opened = 0;
    void callDrawerView() override { ++opened; }
};

} // namespace

class BrightnessViewTest : public ReaderBarsFixture { };

TEST_F(BrightnessViewTest, brightnessChangeDimsPageAndBarsTogetherAndTouchesPassThrough)
{
    settings().readerSetting()->setBrightness(0.1);
    auto page = BrightnessView::make({ 0, 0, 375, 667 });
    page->setBackgroundColor(ui::Color::white(1));
    page->addBrightnessView();
    auto top = MenuTopView::make({ 0, 0, 375, 64 });
    auto bottom = MenuBottomView::make({ 0, 547, 375, 120 });
    auto delegate = std::make_shared<CatalogueDelegate>();
    bottom->setDelegate(delegate);
    window->addSubview(page);
    window->addSubview(top);
    window->addSubview(bottom);
    for (auto* view :
        { (BrightnessView*)page.get(), (BrightnessView*)top.get(), (BrightnessView*)bottom.get() }) {
        EXPECT_FLOAT_EQ(view->brightnessView()->alpha(), 0.1f);
        EXPECT_EQ(view->subviews().back(), view->brightnessView()); // on top of the content
    }

    auto row = settings().readerSetting();
    row->setBrightness(0.5);
    settings().persistentReaderSetting(row);
    foundation::NotificationCenter::defaultCenter().post(
        BrightnessView::kBrightnessDidChangeNotification, nullptr, {});
    EXPECT_FLOAT_EQ(page->brightnessView()->alpha(), 0.1f); // applied after the poster's work
    foundation::RunLoop::drain();
    for (auto* view :
        { (BrightnessView*)page.get(), (BrightnessView*)top.get(), (BrightnessView*)bottom.get() })
        EXPECT_FLOAT_EQ(view->brightnessView()->alpha(), 0.5f);

    auto shot = ui::Renderer::snapshotScreen();
    // Pixels are finer than points here: at two per point, (375, 667) is the middle of the page
    // and (20, 100) is point (10, 50), inside the top bar's height of 64.
    auto [pageRed, pageGreen, pageBlue] = testsupport::rgbOf(shot->pixel(375, 667));
    // White is 255 and half of it 127.5, so the tolerance of 1 allows rounding either way.
    EXPECT_NEAR(pageRed, 128, 1); // white page at half
    EXPECT_EQ(pageRed, pageBlue);
    auto [barRed, barGreen, barBlue] = testsupport::rgbOf(shot->pixel(20, 100));
    EXPECT_NEAR(barRed, 19, 1); // the top bar's 38 at half
    (void)pageGreen, (void)barGreen, (void)barBlue;

    // The brightness view lies above the button, so the delegate is only reached if that view lets
    // touches through.
    EXPECT_TRUE(host.tap(*bottom->catalogButton()));
    EXPECT_EQ(delegate->opened, 1);

    // A view made after the change starts dimmed.
    EXPECT_FLOAT_EQ(MenuTopView::make({ 0, 0, 375, 64 })->brightnessView()->alpha(), 0.5f);
}
