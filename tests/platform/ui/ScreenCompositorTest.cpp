#include "platform/ui/ScreenCompositor.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/TestPage.h"
#include "tests/platform/ui/UiTest.h"

#include <cairo.h>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace ui;

namespace {

class Rows : public TableViewController {
public:
    void viewDidLoad() override
    {
        TableViewController::viewDidLoad();
        tableView()->registerCell("row", [](const std::string& id) {
            return std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, id);
        });
    }
    int numberOfRows(TableView&, int) override { return 400; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override
    {
        auto cell = table.dequeueReusableCell("row");
        cell->textLabel()->setText("第" + std::to_string(path.row + 1) + "行 山中来信");
        cell->detailTextLabel()->setText("细节 " + std::to_string(path.row * 7));
        return cell;
    }
};

class Sheets : public PageViewControllerDataSource {
public:
    std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController&) override
    {
        return nullptr;
    }
    std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController&) override
    {
        return nullptr;
    }
};

class ScreenCompositorTest : public testsupport::UiTest {
protected:
    // The kept frame, brought up to date, against the same views drawn whole
    // on a fresh screen: pixel for pixel.
    void expectSameAsFullRedraw(const std::string& step)
    {
        SCOPED_TRACE(step);
        screen.update();
        auto fresh = Renderer::snapshotScreen();
        // Copied into an opaque image, and painted by Cairo into one with alpha.
        for (bool opaque : { true, false })
            expectSamePixels(fresh->surface(), opaque);
    }
    void expectSamePixels(cairo_surface_t* whole, bool opaque)
    {
        SCOPED_TRACE(opaque ? "copied" : "painted by Cairo");
        auto shown = Image::blank(Screen::main().bounds().size, 2, opaque);
        cairo_t* cr = cairo_create(shown->surface());
        screen.paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(shown->surface());
        cairo_surface_t* kept = shown->surface();
        ASSERT_EQ(cairo_image_surface_get_width(kept), cairo_image_surface_get_width(whole));
        ASSERT_EQ(cairo_image_surface_get_height(kept), cairo_image_surface_get_height(whole));
        int width = cairo_image_surface_get_width(kept), height = cairo_image_surface_get_height(kept);
        const unsigned char* a = cairo_image_surface_get_data(kept);
        const unsigned char* b = cairo_image_surface_get_data(whole);
        int strideA = cairo_image_surface_get_stride(kept), strideB = cairo_image_surface_get_stride(whole);
        int differing = 0, firstX = -1, firstY = -1;
        unsigned keptPixel = 0, freshPixel = 0;
        for (int y = 0; y < height; ++y) {
            auto rowA = reinterpret_cast<const std::uint32_t*>(a + y * strideA);
            auto rowB = reinterpret_cast<const std::uint32_t*>(b + y * strideB);
            for (int x = 0; x < width; ++x)
                if ((rowA[x] & 0xffffff) != (rowB[x] & 0xffffff) && differing++ == 0)
                    firstX = x, firstY = y, keptPixel = rowA[x] & 0xffffff, freshPixel = rowB[x] & 0xffffff;
        }
        EXPECT_EQ(differing, 0) << "first at " << firstX << "," << firstY << std::hex << ": " << keptPixel
                                << " against " << freshPixel << std::dec << (report().full ? " (full)" : "")
                                << (report().moved ? " (moved)" : "");
    }
    const ScreenCompositor::Report& report() const { return screen.lastReport(); }
    double screenPixels() const { return 750.0 * 1334.0; }

    host::HeadlessHost host;
    ScreenCompositor screen;
};

TEST_F(ScreenCompositorTest, scrollingATableUnderBarsMovesItsPixelsAndMatchesAFullRedraw)
{
    auto rows = std::make_shared<Rows>();
    auto navigation = NavigationController::make(rows);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ navigation });
    host.keyWindow()->setRootViewController(tabs);
    host.advance(0);
    auto table = rows->tableView();
    expectSameAsFullRedraw("first frame");
    EXPECT_TRUE(report().full);

    // Whole device pixels each way, a row's height, far enough to reuse cells.
    double y = 0;
    for (double step : { 7.5, 0.5, 44.0, 150.0, -30.0, -0.5 }) {
        y += step;
        table->setContentOffset({ 0, y });
        expectSameAsFullRedraw("scrolled by " + std::to_string(step));
        EXPECT_TRUE(report().moved);
        EXPECT_LT(report().damagedPixels, screenPixels() / 2);
    }
    table->setContentOffset({ 0, y += 600 });
    expectSameAsFullRedraw("a screen further");
    // Half a device pixel cannot be moved; it is drawn.
    table->setBounds({ { 0, y + 0.25 }, table->bounds().size });
    expectSameAsFullRedraw("a quarter point");
    EXPECT_FALSE(report().moved);
    table->setContentOffset({ 0, y });
    expectSameAsFullRedraw("back on whole pixels");

    // A row's text changes while the list moves; a label is hidden.
    auto cells = table->visibleCells();
    ASSERT_GT(cells.size(), 4u);
    cells[2]->textLabel()->setText("改过的一行");
    cells[3]->detailTextLabel()->setHidden(true);
    table->setContentOffset({ 0, y += 22 });
    expectSameAsFullRedraw("changed row while scrolling");
    EXPECT_TRUE(report().moved);
    table->setContentOffset({ 0, y += 22 });
    expectSameAsFullRedraw("and again");

    // Nothing changed: nothing drawn.
    expectSameAsFullRedraw("still");
    EXPECT_FALSE(report().full);
    EXPECT_EQ(report().damagedPixels, 0);

    // A fling decelerating on the clock, frame by frame.
    host.drag({ 200, 500 }, { 200, 200 }, 6, 0.05);
    for (int frame = 0; frame < 40; ++frame) {
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("fling frame " + std::to_string(frame));
    }
    host.advance(3);
    expectSameAsFullRedraw("fling at rest");

    // The tab bar hidden, then shown.
    tabs->tabBar()->setHidden(true);
    expectSameAsFullRedraw("tab bar hidden");
    tabs->tabBar()->setHidden(false);
    expectSameAsFullRedraw("tab bar shown");
}

TEST_F(ScreenCompositorTest, pushesAlertsAndCurlsMatchAFullRedrawInEveryFrame)
{
    auto rows = std::make_shared<Rows>();
    auto navigation = NavigationController::make(rows);
    host.keyWindow()->setRootViewController(navigation);
    host.advance(0);
    auto table = rows->tableView();
    expectSameAsFullRedraw("first frame");

    navigation->pushViewController(std::make_shared<testsupport::TestPage>(0), true);
    for (int frame = 0; frame < 30; ++frame) {
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("push frame " + std::to_string(frame));
    }
    navigation->popViewController(true);
    for (int frame = 0; frame < 30; ++frame) {
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("pop frame " + std::to_string(frame));
    }

    // An alert fades in over the list, which scrolls under it.
    auto alert = AlertController::make("提示", "确定要删除这本书吗？");
    alert->addAction({ "取消", AlertActionStyle::Cancel, nullptr });
    navigation->presentViewController(alert, true);
    for (int frame = 0; frame < 20; ++frame) {
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("alert frame " + std::to_string(frame));
    }
    table->setContentOffset({ 0, 100 });
    expectSameAsFullRedraw("list scrolled under the alert");
    alert->chooseAction("取消");
    for (int frame = 0; frame < 20; ++frame) {
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("alert leaving " + std::to_string(frame));
    }

    // A page curl over the whole screen, and a sheet folding in perspective.
    auto sheets = std::make_shared<Sheets>();
    auto pages = std::make_shared<PageViewController>(
        PageViewController::TransitionStyle::PageCurl, PageViewController::NavigationOrientation::Horizontal);
    pages->setDataSource(sheets);
    host.keyWindow()->setRootViewController(pages);
    pages->setViewControllers({ std::make_shared<testsupport::TestPage>(0) },
        PageViewController::NavigationDirection::Forward, false);
    host.advance(0);
    expectSameAsFullRedraw("a page");
    pages->setViewControllers({ std::make_shared<testsupport::TestPage>(1) },
        PageViewController::NavigationDirection::Forward, true);
    for (int frame = 0; frame < 30; ++frame) {
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("curl frame " + std::to_string(frame));
    }
    auto fold = pages->viewControllers().front()->view();
    for (double angle : { 0.3, 0.6, 0.0 }) {
        fold->setTransform3D(angle == 0
                ? Transform3D::identity()
                : Transform3D::rotation(angle, 0, 1, 0).concat(Transform3D::perspective(1000)));
        expectSameAsFullRedraw("fold at " + std::to_string(angle));
    }
}

TEST_F(ScreenCompositorTest, listsTakingTurnsAndASidewaysListMatchAFullRedraw)
{
    // Two lists side by side and one scrolling sideways under them, each
    // holding coloured labels.
    auto window = host.keyWindow();
    window->setBackgroundColor(Color::white(1));
    auto list = [&](Rect frame, Size content, bool across) {
        auto scroll = std::make_shared<ScrollView>(frame);
        scroll->setBackgroundColor(Color::rgb(240, 240, 230));
        scroll->setClipsToBounds(true);
        scroll->setContentSize(content);
        for (int i = 0; i < 40; ++i) {
            auto label = std::make_shared<Label>(
                across ? Rect { 10.0 + i * 90, 5, 80, 50 } : Rect { 5, 10.0 + i * 50, 170, 44 });
            label->setText("第" + std::to_string(i + 1) + "条");
            label->setBackgroundColor(Color::rgb(200 + i % 5 * 10, 220, 250 - i % 7 * 20));
            scroll->addSubview(label);
        }
        window->addSubview(scroll);
        return scroll;
    };
    auto left = list({ 0, 20, 187, 500 }, { 187, 2010 }, false);
    auto right = list({ 188, 20, 187, 500 }, { 187, 2010 }, false);
    auto across = list({ 0, 540, 375, 60 }, { 3610, 60 }, true);
    host.advance(0);
    expectSameAsFullRedraw("first frame");

    // Many turns of one list's ring, a label changed across its wrap, then
    // the other list, then sideways, then back.
    double y = 0;
    for (int i = 0; i < 12; ++i) {
        left->setContentOffset({ 0, y += 37.5 });
        if (i == 7)
            std::static_pointer_cast<Label>(left->subviews()[9])->setText("改");
        expectSameAsFullRedraw("left list, step " + std::to_string(i));
        EXPECT_TRUE(report().moved);
    }
    std::static_pointer_cast<Label>(left->subviews()[10])->setText("又改");
    expectSameAsFullRedraw("a label in the still list");
    right->setContentOffset({ 0, 120 });
    expectSameAsFullRedraw("the other list");
    EXPECT_TRUE(report().moved);
    across->setContentOffset({ 95, 0 });
    expectSameAsFullRedraw("sideways");
    EXPECT_TRUE(report().moved);
    left->setContentOffset({ 0, y -= 80 });
    expectSameAsFullRedraw("the first list again");
    EXPECT_TRUE(report().moved);
    left->setHidden(true);
    expectSameAsFullRedraw("the first list hidden");
}

// A view must say when its drawing changes; the checking mode finds one that
// does not. A spinner half under a label that changes every frame is drawn
// again in part between its own steps, and must still show one step.
TEST_F(ScreenCompositorTest, partRedrawsShowOneStateAndTheCheckFindsAViewThatChangedUnsaid)
{
    class Sly : public View {
    public:
        using View::View;
        void draw(cairo_t* cr, const Rect& rect) override
        {
            cairo_set_source_rgb(cr, shade, 0.2, 0.2);
            cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
            cairo_fill(cr);
        }
        double shade = 0.2;
    };
    auto window = host.keyWindow();
    window->setBackgroundColor(Color::white(1));
    auto spinner = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
    spinner->setFrame({ 100, 100, 37, 37 });
    window->addSubview(spinner);
    auto label = std::make_shared<Label>(Rect { 118, 90, 120, 60 });
    window->addSubview(label);
    auto sly = std::make_shared<Sly>(Rect { 20, 300, 50, 40 });
    window->addSubview(sly);
    spinner->startAnimating();
    host.advance(0);
    expectSameAsFullRedraw("first frame");
    for (int frame = 0; frame < 40; ++frame) {
        label->setText(std::to_string(frame));
        host.advance(1.0 / 60);
        expectSameAsFullRedraw("frame " + std::to_string(frame));
    }

    ScreenCompositor::setChecksFrames(true);
    sly->shade = 0.9;
    label->setText("changed");
    screen.update();
    ScreenCompositor::setChecksFrames(false);
    EXPECT_FALSE(report().full);
    EXPECT_EQ(screen.lastMismatch(), (ScreenCompositor::Box { 40, 600, 140, 680 }));
}

// A screen-sized opaque picture in one colour, as a page's snapshot is.
std::shared_ptr<Image> screenPicture(double red, double green, double blue)
{
    auto picture = Image::blank(Screen::main().bounds().size, 2, true);
    cairo_t* cr = cairo_create(picture->surface());
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture->surface());
    return picture;
}

// The kept frame painted by Cairo (as into a host's window) and copied: the
// context ends with no error, and the colour at `at` (in points) is `rgb`.
void expectPaintShows(const ScreenCompositor& screen, Point at, std::tuple<int, int, int> rgb)
{
    for (bool opaque : { false, true }) {
        SCOPED_TRACE(opaque ? "copied" : "painted by Cairo");
        auto shown = Image::blank(Screen::main().bounds().size, 2, opaque);
        cairo_t* cr = cairo_create(shown->surface());
        screen.paint(cr);
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << cairo_status_to_string(cairo_status(cr));
        cairo_destroy(cr);
        cairo_surface_flush(shown->surface());
        EXPECT_EQ(testsupport::rgbOf(shown->pixel(int(at.x * 2), int(at.y * 2))), rgb);
    }
}

// A page's snapshot shrunk to nothing as a book closes: in its last frames
// the picture is a few thousandths of a point, a scale Cairo cannot paint at.
// Such frames show nothing of it, and the frame after them shows everything.
TEST_F(ScreenCompositorTest, picturesAndViewsShrunkToNearlyNothingDrawNothingAndLeaveTheFrameWhole)
{
    auto window = host.keyWindow();
    window->setBackgroundColor(Color::white(1));
    auto page = std::make_shared<ImageView>(screenPicture(1, 0, 0));
    window->addSubview(page);
    // A view of its own size shrunk by its transform, and one turned in perspective.
    auto shrunk = std::make_shared<ImageView>(screenPicture(0, 0, 1));
    shrunk->setFrame({ 0, 0, 375, 667 });
    window->addSubview(shrunk);
    auto turned = std::make_shared<ImageView>(screenPicture(0, 1, 0));
    window->addSubview(turned);
    host.advance(0);

    struct Case {
        const char* name;
        std::function<void(double size)> shrink;
    };
    const Case cases[] = {
        { "a picture in a tiny frame",
            [&](double size) {
                page->setFrame({ 100, 100, size, size * 667 / 375 });
            } },
        { "a view scaled down",
            [&](double size) { shrunk->setTransform(AffineTransform::scale(size / 375, size / 375)); } },
        { "a view in perspective",
            [&](double size) {
                turned->setFrame({ 200, 200, size, size * 667 / 375 });
                turned->setTransform3D(
                    Transform3D::rotation(0.3, 0, 1, 0).concat(Transform3D::perspective(500)));
            } },
    };
    auto restore = [&] {
        page->setFrame({ 0, 0, 0, 0 });
        shrunk->setTransform(AffineTransform::scale(0, 0));
        turned->setFrame({ 0, 0, 0, 0 });
        turned->setTransform3D(Transform3D::identity());
    };
    restore();
    for (const auto& c : cases)
        for (double size : { 0.0001, 0.0003, 0.001, 0.003, 0.006, 0.01, 0.02, 0.03, 0.05 }) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size) + " pt");
            c.shrink(size);
            screen.update();
            expectPaintShows(screen, { 300, 600 }, { 255, 255, 255 });
            // The next frame, a picture at full size, is drawn and shown.
            restore();
            page->setFrame({ 0, 0, 375, 667 });
            screen.update();
            expectPaintShows(screen, { 300, 600 }, { 255, 0, 0 });
            restore();
        }
}

// A view that breaks the drawing (as any view drawn past Cairo's limits
// could) costs one frame at most: the next one is whole.
TEST_F(ScreenCompositorTest, aFrameLeftInErrorIsDrawnAgainOnNewSurfaces)
{
    class Breaking : public View {
    public:
        using View::View;
        void draw(cairo_t* cr, const Rect& rect) override
        {
            cairo_set_source_rgb(cr, 0, 0, 1);
            cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
            cairo_fill(cr);
            if (breaks-- <= 0)
                return;
            // A bitmap squeezed far past what Cairo's image backend holds.
            auto picture = screenPicture(1, 0, 0);
            cairo_save(cr);
            cairo_rectangle(cr, rect.x(), rect.y(), 10, 10);
            cairo_clip(cr);
            cairo_scale(cr, 1e-5, 1e-5);
            cairo_set_source_surface(cr, picture->surface(), 0, 0);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        int breaks = 0;
    };
    auto rows = std::make_shared<Rows>();
    host.keyWindow()->setRootViewController(NavigationController::make(rows));
    host.advance(0);
    auto breaking = std::make_shared<Breaking>(Rect { 20, 300, 50, 40 });
    host.keyWindow()->addSubview(breaking);
    screen.update();
    expectPaintShows(screen, { 40, 320 }, { 0, 0, 255 });

    struct Case {
        const char* name;
        int breaks; // how many draws in a row fail
        std::function<void()> change;
    };
    const Case cases[] = {
        { "in a frame drawn in part", 1, [&] { breaking->setNeedsDisplay(); } },
        { "in a frame drawn whole", 1, [&] { ScreenCompositor::setRedrawsOnlyChanges(false); } },
        { "while a list scrolls (its ring of rows)", 1,
            [&] {
                breaking->setFrame({ 20, 300, 50, 40 });
                rows->tableView()->setContentOffset({ 0, rows->tableView()->contentOffset().y + 44 });
                breaking->setNeedsDisplay();
            } },
        { "in the frame and in its second try", 2, [&] { breaking->setNeedsDisplay(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        breaking->breaks = c.breaks;
        c.change();
        screen.update();
        // A frame left black asks for the next one, so a still screen shows again.
        EXPECT_EQ(Application::shared().needsDisplay(), c.breaks > 1);
        ScreenCompositor::setRedrawsOnlyChanges(true);
        // Shown without error: the frame drawn again, or at worst left black.
        for (bool opaque : { false, true }) {
            auto shown = Image::blank(Screen::main().bounds().size, 2, opaque);
            cairo_t* cr = cairo_create(shown->surface());
            screen.paint(cr);
            EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << cairo_status_to_string(cairo_status(cr));
            cairo_destroy(cr);
        }
        expectSameAsFullRedraw("the next frame");
        expectPaintShows(screen, { 40, 320 }, { 0, 0, 255 });
    }
}

} // namespace
