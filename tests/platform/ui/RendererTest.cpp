/*
 * Checks drawing by its results: tests build a small tree of views or an image, have it drawn, and
 * compare chosen pixels with colours worked out by hand. Screen snapshots have two pixels per
 * point, so a probe given in points is doubled before a pixel is read; a single view or image can
 * be drawn at another scale. Where the question is what was painted underneath, which the finished
 * pixels may not tell, GroundView and ProbedView record the cairo clip they were drawn with. Tests
 * that loop over cases on the screen with a new window each time reset the shared Application
 * after each round.
 */
#include "platform/ui/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTest.h"

#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <vector>

using namespace ui;
using testsupport::rgbOf;

// GoogleTest builds a new fixture object for each test, and this one adds no state, so each test
// makes its own views and files.
class RendererTest : public testsupport::UiTest { };

// Layers are worked out from nested frames: the veil covers 10 to 60 on screen, and the blue child
// would cover 100 to 140 but is cut at 110, where the red view ends. Point (11, 11) is (1, 1) in
// the red view, about 27 points from the corner's centre at (20, 20), so a radius of 20 leaves it
// white.
TEST_F(RendererTest, screenshotHasScreenPixelsAndComposesViews)
{
    auto window = std::make_shared<Window>();
    window->setBackgroundColor(Color::white(1));
    window->makeKeyAndVisible();
    auto red = std::make_shared<View>(Rect { 10, 10, 100, 100 });
    red->setBackgroundColor(Color::rgb(255, 0, 0));
    red->setCornerRadius(20);
    window->addSubview(red);
    auto veil = std::make_shared<View>(Rect { 0, 0, 50, 50 });
    veil->setBackgroundColor(Color::black());
    // Half opacity over red gives 255 * 0.5 = 127.5, hence the 128 expected below.
    veil->setAlpha(0.5);
    red->addSubview(veil);
    auto clipped = std::make_shared<View>(Rect { 90, 90, 40, 40 });
    clipped->setBackgroundColor(Color::rgb(0, 0, 255));
    red->setClipsToBounds(true);
    red->addSubview(clipped);

    // 375 x 667 points at two pixels per point. The sizes are asserted, not just expected, because
    // the probes after them would mean nothing on a screen of another size.
    auto shot = Renderer::snapshotScreen();
    ASSERT_EQ(shot->pixelWidth(), 750);
    ASSERT_EQ(shot->pixelHeight(), 1334);
    // Probes in points.
    testsupport::expectProbes(*shot,
        {
            { "background", 200, 300, { 255, 255, 255 } },
            { "view", 100, 70, { 255, 0, 0 } },
            { "rounded corner shows what is under", 11, 11, { 255, 255, 255 } },
            { "half black over red", 50, 50, { 128, 0, 0 } },
            { "clipped child inside", 102, 102, { 0, 0, 255 } },
            { "clipped child outside", 115, 115, { 255, 255, 255 } },
        },
        2, 2);
}

TEST_F(RendererTest, labelDrawsChineseTextInItsColour)
{
    auto label = std::make_shared<Label>(Rect { 0, 0, 120, 40 });
    label->setBackgroundColor(Color::white(1));
    label->setText("离线下载");
    label->setFont(Font::systemFont(20));
    label->setTextColor(Color::rgb(255, 0, 0));
    // A zero size does not limit the text here: the label must answer with the natural width of
    // the line.
    Size fits = label->sizeThatFits({ 0, 0 });
    EXPECT_NEAR(fits.width, 80, 2); // four CJK ideographs of 20 points
    auto shot = Renderer::snapshot(*label, 1);
    // The thresholds leave out the pale, antialiased edges of the strokes, so only pixels that are
    // nearly pure red count as ink.
    auto red = [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; };
    EXPECT_GT(testsupport::inkedPixels(*shot, { 0, 0, 120, 40 }, 1, red), 100);
    // The text is about 80 points wide in a label of 120, so x = 110 is background if the line
    // starts at the left.
    EXPECT_EQ(rgbOf(shot->pixel(110, 20)), std::make_tuple(255, 255, 255)); // right of the text
}

TEST_F(RendererTest, stretchedImageKeepsItsCapsAndTiledPatternRepeats)
{
    // 3 x 3 pixels: a red corner cap, blue everywhere else.
    auto source = Image::blank({ 3, 3 }, 1);
    // Painting goes straight to the image's own surface. Destroying the context drops only the
    // context; the surface stays with the image.
    cairo_t* cr = cairo_create(source->surface());
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    // One-pixel caps on all sides of a 3 x 3 image leave a single middle pixel to stretch, so at
    // 30 x 30 the red corner must still be one pixel.
    auto stretchy = source->resizable({ 1, 1, 1, 1 });

    auto target = Image::blank({ 30, 30 }, 1);
    cr = cairo_create(target->surface());
    stretchy->draw(cr, { 0, 0, 30, 30 });
    cairo_destroy(cr);
    EXPECT_EQ(rgbOf(target->pixel(0, 0)), std::make_tuple(255, 0, 0));
    EXPECT_EQ(rgbOf(target->pixel(2, 2)), std::make_tuple(0, 0, 255)); // the cap did not grow
    EXPECT_EQ(rgbOf(target->pixel(29, 29)), std::make_tuple(0, 0, 255));

    // The 3 x 3 pattern repeats from the view's origin, so red falls where x and y are both
    // multiples of 3: (3, 3) and (6, 0) are red, while (4, 4) is one pixel into its tile and blue.
    auto tiled = std::make_shared<View>(Rect { 0, 0, 9, 9 });
    tiled->setBackgroundColor(Color::withPattern(source));
    auto shot = Renderer::snapshot(*tiled, 1);
    EXPECT_EQ(rgbOf(shot->pixel(3, 3)), std::make_tuple(255, 0, 0));
    EXPECT_EQ(rgbOf(shot->pixel(6, 0)), std::make_tuple(255, 0, 0));
    EXPECT_EQ(rgbOf(shot->pixel(4, 4)), std::make_tuple(0, 0, 255));
}

TEST_F(RendererTest, seamsBetweenStretchedImagePieces)
{
    // An opaque @2x image of odd pixel sizes, so some caps end mid-pixel at scale 1.
    auto source = Image::blank({ 12.5, 10.5 }, 2, true);
    // One flat opaque colour, so that any pixel of the result that is not fully opaque can come
    // only from the way the pieces join.
    cairo_t* cr = cairo_create(source->surface());
    cairo_set_source_rgb(cr, 0.8, 0.2, 0.1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Caps of 4.5 and 5.5 points are 9 and 11 whole pixels in the source, yet at scale 1 they end
    // halfway through a pixel of the target.
    auto stretchy = source->resizable({ 4.5, 5.5, 5, 6 });

    struct Case {
        double scale;
        Rect rect;
    };
    // Fractional origins and fractional sizes are tried apart, at both scales, since each moves
    // the joins between pieces to other parts of a pixel.
    for (const Case& c : { Case { 1, { 3.5, 2.5, 60, 30 } }, Case { 1, { 4, 3, 57.3, 31.7 } },
             Case { 2, { 3.25, 2.75, 60, 30 } }, Case { 2, { 4, 3, 57.5, 31.5 } } }) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.rect.x() << "," << c.rect.y()
                                        << " size " << c.rect.width() << "x" << c.rect.height());
        // The target starts out transparent, so coverage can be read from its alpha. It is larger
        // than each rectangle's far edge; the furthest is 3.5 + 60 = 63.5 of 70 points.
        auto target = Image::blank({ 70, 40 }, c.scale);
        cr = cairo_create(target->surface());
        // The surface is measured in pixels and c.rect in points, so the context needs the scale
        // before the image is drawn.
        cairo_scale(cr, c.scale, c.scale);
        stretchy->draw(cr, c.rect);
        cairo_destroy(cr);
        // Every pixel wholly inside the rectangle is fully covered.
        int left = static_cast<int>(std::ceil(c.rect.x() * c.scale)),
            right = static_cast<int>(std::floor(c.rect.maxX() * c.scale)),
            top = static_cast<int>(std::ceil(c.rect.y() * c.scale)),
            bottom = static_cast<int>(std::floor(c.rect.maxY() * c.scale));
        // Counts pixels whose alpha, the top byte, is not full. Two pieces that each cover half of
        // a pixel leave 0.5 + 0.5 * 0.5 = 0.75 of full alpha there, which is how a seam shows. The
        // rectangle's own edges may be partly covered, so the bounds round inwards: 3.5 to 63.5 at
        // scale 1 is checked from column 4 up to, not including, 63.
        int seams = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                seams += (target->pixel(x, y) >> 24) != 0xff;
        EXPECT_EQ(seams, 0);
    }
}

// Covers loading by path, by name and from bytes in memory, with failures reported as null.
TEST_F(RendererTest, imagesLoadFromPngAndJpegFiles)
{
    auto dir = home();
    auto png = Image::filled(Color::rgb(10, 200, 30), { 4, 2 });
    ASSERT_TRUE(png->writePng(dir / "green@2x.png"));
    // The @2x in the name sets the scale: 4 x 2 pixels load as 2 x 1 points. pixel() still counts
    // pixels, so (3, 1) is the last one.
    auto loaded = Image::fromFile(dir / "green@2x.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), (Size { 2, 1 }));
    EXPECT_EQ(rgbOf(loaded->pixel(3, 1)), std::make_tuple(10, 200, 30));

    // A JPEG made here with libjpeg: 8 x 8 of one colour.
    std::FILE* file = std::fopen((dir / "grey.jpg").c_str(), "wb");
    ASSERT_TRUE(file);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error, so a failure here would stop
    // the whole test program.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, as the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row of 8 RGB pixels serves for the whole picture; the loop below hands the same row to
    // the encoder 8 times, as many as image_height promises.
    std::vector<unsigned char> row(8 * 3, 0);
    for (int x = 0; x < 8; ++x)
        row[3 * x] = 200, row[3 * x + 1] = 100, row[3 * x + 2] = 50;
    for (int y = 0; y < 8; ++y) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes what stdio still buffers, so it must come before the image is loaded from
    // the folder.
    std::fclose(file);

    Image::addResourceFolder(dir);
    // The name has no extension; the lookup has to find grey.jpg by itself.
    auto jpeg = Image::named("grey");
    ASSERT_TRUE(jpeg);
    auto [r, g, b] = rgbOf(jpeg->pixel(4, 4));
    // JPEG is lossy and converts colours even at quality 100, so the channels are compared with a
    // small tolerance, unlike the PNG above.
    EXPECT_NEAR(r, 200, 3);
    EXPECT_NEAR(g, 100, 3);
    EXPECT_NEAR(b, 50, 3);
    EXPECT_EQ(Image::named("no-such-image"), nullptr);
    EXPECT_EQ(Image::fromJpegData({ 0xff, 0xd8, 0x00 }), nullptr); // truncated data fails cleanly
}

TEST_F(RendererTest, picturesDecodedAheadAreTheOnesNamedGives)
{
    // Enough pictures that named() meets some decoded, some under way on a
    // worker and some not begun, which it decodes itself.
    auto dir = home();
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back("ahead" + std::to_string(i));
        // Each picture gets a colour of its own, from (0, 100, 200) to (230, 100, 85), so a result
        // handed out under the wrong name would be noticed.
        auto picture = Image::filled(Color::rgb(i * 10, 100, 200 - i * 5), { 40, 30 });
        ASSERT_TRUE(picture->writePng(dir / (names.back() + "@2x.png")));
    }
    Image::addResourceFolder(dir);
    Image::decodeAhead(names);
    // A second request overlaps the first: a name with no file, an empty name and one already
    // asked for must neither fail nor disturb the others.
    Image::decodeAhead({ "no-such-picture", "", names[0] });
    // No waiting before the loop: named() has to give the right picture whatever stage its
    // decoding has reached. The 40 x 30 pixels are 20 x 15 points because of @2x.
    for (int i = 0; i < 24; ++i) {
        auto image = Image::named(names[i]);
        ASSERT_TRUE(image) << names[i];
        EXPECT_EQ(image->size(), (Size { 20, 15 }));
        EXPECT_EQ(rgbOf(image->pixel(5, 5)), std::make_tuple(i * 10, 100, 200 - i * 5)) << names[i];
        // Compares pointers, not pixels: a second call must return the same object.
        EXPECT_EQ(Image::named(names[i]), image); // kept, not decoded again
    }
    // Having been asked for ahead of time does not change the answer for a missing picture.
    EXPECT_EQ(Image::named("no-such-picture"), nullptr);
}

TEST_F(RendererTest, keptBitmapFollowsEveryChangeInsideAndAnimationsOfItsSubviews)
{
    auto window = std::make_shared<Window>();
    window->makeKeyAndVisible();
    auto page = std::make_shared<View>(Rect { 0, 0, 375, 667 });
    page->setBackgroundColor(Color::white(1));
    // From here the page may be drawn from a kept bitmap, so a change to a subview shows only if
    // that bitmap is renewed.
    page->setShouldRasterize(true);
    window->addSubview(page);
    auto mark = std::make_shared<View>(Rect { 0, 0, 50, 50 });
    mark->setBackgroundColor(Color::rgb(255, 0, 0));
    page->addSubview(mark);
    // Takes a new snapshot on each call, so successive probes draw the same page again and would
    // meet a stale bitmap.
    auto probe = [](int x, int y) { return rgbOf(Renderer::snapshotScreen()->pixel(x * 2, y * 2)); };

    // This first probe matters beyond its own check: it has the page drawn once, so that there is
    // a bitmap to go stale before the colour changes.
    EXPECT_EQ(probe(25, 25), std::make_tuple(255, 0, 0));
    mark->setBackgroundColor(Color::rgb(0, 0, 255));
    EXPECT_EQ(probe(25, 25), std::make_tuple(0, 0, 255));
    mark->setHidden(true);
    EXPECT_EQ(probe(25, 25), std::make_tuple(255, 255, 255));
    mark->setHidden(false);

    // The mark travels from x = 0 to 200 in one second. Halfway it covers 100 to 150, with 125 in
    // its middle; at the end it covers 200 to 250 and must have left 125 white.
    View::animate(1, [&] { mark->setFrame({ 200, 0, 50, 50 }); });
    advance(0.5);
    EXPECT_EQ(probe(125, 25), std::make_tuple(0, 0, 255)); // half way, drawn from the moving view
    advance(0.5);
    EXPECT_EQ(probe(225, 25), std::make_tuple(0, 0, 255));
    EXPECT_EQ(probe(125, 25), std::make_tuple(255, 255, 255));
}

// At 60 degrees the cover is cos 60 * 100 = 50 points wide before perspective. With the eye 500
// points away, the far edge lies 86.6 deeper and shrinks by 500 / 586.6 = 0.85, so it lands near x
// = 143 and spans about y = 107 to 193.
TEST_F(RendererTest, perspectiveRotationFoldsAViewAwayAboutItsLeftEdge)
{
    auto window = std::make_shared<Window>();
    window->setBackgroundColor(Color::white(1));
    window->makeKeyAndVisible();
    auto cover = std::make_shared<View>(Rect { 100, 100, 100, 100 });
    cover->setBackgroundColor(Color::rgb(255, 0, 0));
    cover->setAnchorPoint({ 0, 0.5 }); // hinged on its left edge, like a book's cover
    window->addSubview(cover);
    // Takes points and reads the snapshot at twice the coordinates. The loose limits accept
    // slightly blended reds but not the white window.
    auto red = [](const Image& shot, double x, double y) {
        auto [r, g, b] = rgbOf(shot.pixel(int(x * 2), int(y * 2)));
        return r > 200 && g < 80 && b < 80;
    };
    struct Case {
        const char* name;
        double degrees;
    };
    for (const auto& c : { Case { "flat", 0 }, Case { "opened 60 degrees", 60 }, Case { "edge-on", 90 } }) {
        SCOPED_TRACE(c.name);
        // The turn comes first and the projection second. A flat view has no depth, so projecting
        // it before the turn would change nothing and the far edge would keep its full height.
        cover->setTransform3D(
            Transform3D::rotation(c.degrees * M_PI / 180, 0, 1, 0).concat(Transform3D::perspective(500)));
        auto shot = Renderer::snapshotScreen();
        if (c.degrees == 0) {
            // Also shows that moving the anchor point did not move the view: it still fills 100 to
            // 200.
            EXPECT_TRUE(red(*shot, 195, 102));
            EXPECT_FALSE(red(*shot, 203, 150));
        } else if (c.degrees == 60) {
            // The hinge keeps its full height; the far edge is narrower and shorter.
            EXPECT_TRUE(red(*shot, 102, 101));
            EXPECT_TRUE(red(*shot, 102, 198));
            // A cover turning towards the viewer would grow instead, to about x = 160.5, and be
            // red here.
            EXPECT_FALSE(red(*shot, 160, 150));
            // Walks right from the hinge to the last red column at mid height, so the checks need
            // no exact position for the far edge. One column short of it, y = 101 is already above
            // the narrowed cover.
            int farColumn = 102;
            while (red(*shot, farColumn + 1, 150))
                ++farColumn;
            EXPECT_GT(farColumn, 130);
            EXPECT_FALSE(red(*shot, farColumn - 1, 101));
            EXPECT_TRUE(red(*shot, farColumn - 1, 150));
        } else {
            // Edge-on, the width is cos 90 = 0, so not even the column next to the hinge is red.
            EXPECT_FALSE(red(*shot, 101, 150));
            EXPECT_FALSE(red(*shot, 150, 150));
        }
    }
}

// A window on a high-density screen scales its surface, not the context: the
// kept bitmap was made at one pixel per point and stretched, blurring text.
TEST_F(RendererTest, rasterisedViewIsDrawnAtTheScaleOfTheSurfaceItGoesTo)
{
    // The same page is drawn twice, by snapshotScreen and into a surface with a device scale of 2,
    // and the two must agree where there is text.
    auto window = std::make_shared<Window>();
    window->makeKeyAndVisible();
    auto page = std::make_shared<Label>(Rect { 0, 0, 375, 667 });
    page->setBackgroundColor(Color::white(1));
    page->setText("第一章 夜里下了一场雨，窗外的树叶湿漉漉的。");
    page->setFont(Font::systemFont(19));
    page->setNumberOfLines(0);
    page->setShouldRasterize(true);
    window->addSubview(page);
    auto headless = Renderer::snapshotScreen();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 750, 1334);
    // Drawing code keeps working in points, 375 x 667, while cairo maps them to 750 x 1334 pixels;
    // the context's own matrix does not show this scale.
    cairo_surface_set_device_scale(surface, 2, 2);
    cairo_t* cr = cairo_create(surface);
    Renderer::drawScreen(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly. The data pointer belongs to the
    // surface, which is therefore destroyed only after the loop.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    double difference = 0;
    int inked = 0;
    for (int y = 0; y < 1334; ++y)
        for (int x = 0; x < 750; ++x) {
            // The stride is in bytes, so the row is found on the byte pointer first and only then
            // read as 32-bit pixels.
            unsigned gtk = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            auto [r1, g1, b1] = rgbOf(gtk);
            auto [r2, g2, b2] = rgbOf(headless->pixel(x, y));
            if (r2 + g2 + b2 == 3 * 255)
                continue; // only where the text is, so blur cannot hide in white space
            ++inked;
            difference += (std::abs(r1 - r2) + std::abs(g1 - g2) + std::abs(b1 - b2)) / 3.0;
        }
    cairo_surface_destroy(surface);
    // Without enough text the average would say little, and with none it would divide by zero, so
    // the test stops here.
    ASSERT_GT(inked, 1000);
    EXPECT_LT(difference / inked, 0.5);
}

TEST_F(RendererTest, disabledButtonDimsItsImageAndTitleAndDisabledSliderFadesAsOnePiece)
{
    auto window = std::make_shared<Window>();
    // White over black makes brightness a measure of opacity: full opacity reads 255 and half
    // reads 128.
    window->setBackgroundColor(Color::black());
    window->makeKeyAndVisible();
    auto square = Image::blank({ 20, 20 }, 2, true);
    {
        cairo_t* cr = cairo_create(square->surface());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    auto button = Button::make({ 0, 0, 100, 40 });
    button->setImage(square, ControlStateNormal);
    button->setTitle("目录", ControlStateNormal);
    button->setTitleColor(Color::white(1), ControlStateNormal);
    window->addSubview(button);
    auto slider = std::make_shared<Slider>(Rect { 0, 100, 200, 31 });
    slider->setValue(0.5);
    window->addSubview(slider);
    // Looks for the largest red value in an area given in points. One channel is enough because
    // the picture and title are white, and the maximum finds the full strength of thin strokes
    // despite their soft edges.
    auto brightest = [](const Image& shot, Rect points) {
        int best = 0;
        for (int y = int(points.minY() * 2); y < int(points.maxY() * 2); ++y)
            for (int x = int(points.minX() * 2); x < int(points.maxX() * 2); ++x)
                best = std::max(best, std::get<0>(rgbOf(shot.pixel(x, y))));
        return best;
    };
    // The image and title frames are set by layout, so it has to run before they are read. The
    // button sits at the window's origin, so these frames are also screen points.
    button->layoutIfNeeded();
    Rect image = button->imageView()->frame(), title = button->titleLabel()->frame();
    // The slider starts at y = 100, so its thumb position has to be converted before it can be
    // used on the snapshot.
    Point thumb = slider->convertPointTo(slider->thumbCenterFor(0.5), nullptr);

    auto enabled = Renderer::snapshotScreen();
    button->setEnabled(false);
    // Fading thumb and track separately would let the track through: a blue of 255 at half
    // strength under a half white thumb gives 127.5 + 63.75 = 191 instead of 128.
    slider->setEnabled(false);
    auto disabled = Renderer::snapshotScreen();
    EXPECT_EQ(brightest(*enabled, image), 255);
    EXPECT_NEAR(brightest(*disabled, image), 255 * Button::kDisabledAlpha, 2);
    EXPECT_EQ(brightest(*enabled, title), 255);
    EXPECT_NEAR(brightest(*disabled, title), 255 * Button::kDisabledAlpha, 2);
    // The thumb's centre lies over the track: faded as one piece it is plain
    // half white, with none of the blue track showing through.
    EXPECT_EQ(rgbOf(disabled->pixel(int(thumb.x * 2), int(thumb.y * 2))), std::make_tuple(128, 128, 128));
}

namespace {

// A view that notes where it was asked to draw its own content.
class GroundView : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect&) override
    {
        // Cairo reports the clip's bounding box in the view's own coordinates, so a clip of
        // several parts is recorded as one rectangle around them.
        double x0, y0, x1, y1;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        drawn.push_back({ x0, y0, x1 - x0, y1 - y0 });
    }
    // One entry for each call of draw, never cleared here: empty means that the view was skipped
    // in every drawing so far.
    std::vector<Rect> drawn;
};

} // namespace

TEST_F(RendererTest, groundUnderStackedOpaqueBarsIsDrawnOnlyWhereItShows)
{
    // The last two fields count only when groundDrawn is true. At 44.25 points the edge lies at
    // pixel 88.5, so pixel row 88, from 44 to 44.5 points, is only partly covered by each view.
    struct Case {
        const char* name;
        double split; // where the bar ends and the page begins, in points
        double pageTop;
        bool groundDrawn;
        double shownFrom, shownTo; // the ground's clip, in points
    };
    for (const auto& c : {
             Case { "bar and page meet", 44, 44, false, 0, 0 },
             Case { "a gap between them", 44, 50, true, 44, 50 },
             // Meeting inside a pixel: that row keeps the ground under both edges.
             Case { "meeting inside a pixel", 44.25, 44.25, true, 44, 44.5 },
         }) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>();
        window->makeKeyAndVisible();
        auto ground = std::make_shared<GroundView>(Rect { 0, 0, 375, 667 });
        ground->setBackgroundColor(Color::rgb(255, 0, 0));
        window->addSubview(ground);
        auto bar = std::make_shared<View>(Rect { 0, 0, 375, c.split });
        bar->setBackgroundColor(Color::rgb(0, 0, 255));
        auto page = std::make_shared<View>(Rect { 0, c.pageTop, 375, 667 - c.pageTop });
        page->setBackgroundColor(Color::rgb(0, 0, 255));
        ground->addSubview(page);
        ground->addSubview(bar);

        auto shot = Renderer::snapshotScreen();
        // The assertion also protects the calls of back() below, which need at least one entry.
        ASSERT_EQ(!ground->drawn.empty(), c.groundDrawn);
        if (c.groundDrawn) {
            EXPECT_DOUBLE_EQ(ground->drawn.back().minY(), c.shownFrom);
            EXPECT_DOUBLE_EQ(ground->drawn.back().maxY(), c.shownTo);
        }
        // The pixel row where the two meet is a blend of blue and the red ground.
        auto [r, g, b] = rgbOf(shot->pixel(100, int(c.split * 2)));
        // Any mix of opaque blue and red adds up to 255. In the shared pixel row two half covers
        // leave a quarter of the ground, about 64 red and 191 blue; if the ground were missing
        // there, the sum would fall to about 191.
        EXPECT_EQ(g, 0);
        EXPECT_EQ(r + b, 255) << r << " " << b;
        Application::shared().reset();
    }
}

TEST_F(RendererTest, opaqueNavigationBarHidesWhatIsUnderItsStatusBarStrip)
{
    auto window = std::make_shared<Window>();
    window->makeKeyAndVisible();
    auto ground = std::make_shared<GroundView>(Rect { 0, 0, 375, 667 });
    ground->setBackgroundColor(Color::white(1));
    window->addSubview(ground);
    // The page begins where the bar ends, at 64, and reaches 64 + 603 = 667, so only the bar and
    // its strip decide whether the ground shows.
    auto page = std::make_shared<View>(Rect { 0, 64, 375, 603 });
    page->setBackgroundColor(Color::white(1));
    ground->addSubview(page);
    auto bar = std::make_shared<NavigationBar>();
    bar->setFrame({ 0, 20, 375, 44 });
    // Extends the bar from its frame's top at 20 up to 0. If the strip were not counted as
    // covering, the ground would still be drawn for those 20 points.
    bar->setTopExtension(20);
    ground->addSubview(bar);

    Renderer::snapshotScreen();
    EXPECT_FALSE(ground->drawn.empty()) << "the light translucent bar shows the ground through";
    // The list keeps entries from the first snapshot, so it is emptied before the bar turns
    // opaque.
    ground->drawn.clear();
    bar->setTranslucent(false);
    Renderer::snapshotScreen();
    EXPECT_TRUE(ground->drawn.empty());
}

namespace {

// A view that notes whether its middle, or a point asked for, could be painted.
class ProbedView : public View {
public:
    using View::View;
    void draw(cairo_t* cr, const Rect& rect) override
    {
        // Being called is not enough, since the view may be drawn with part of it clipped away;
        // cairo_in_clip tells whether paint at this point would land.
        middleDrawn = cairo_in_clip(cr, rect.midX(), rect.midY());
        pointDrawn = cairo_in_clip(cr, probe.x, probe.y);
    }
    // Draws the whole screen again to answer. The flag is cleared first because draw may not be
    // called at all, which has to count as not drawn. The point is in this view's coordinates.
    bool drawnAt(Point point)
    {
        probe = point;
        pointDrawn = false;
        Renderer::snapshotScreen();
        return pointDrawn;
    }
    // Set only by draw and not cleared by drawnAt, so it answers for the latest drawing only if
    // draw was called in it; the tests use a new view for each round.
    bool middleDrawn = false;
    bool pointDrawn = false;
    Point probe;
};

} // namespace

// A cover over its shadow: what an opaque later sibling hides is not painted
// under it, and the screen is the same, pixel for pixel, as when the cover is
// wrapped in a see-through view and everything under it is painted.
TEST_F(RendererTest, whatAnOpaqueLaterSiblingHidesIsNotPaintedUnderIt)
{
    // A cover whose only see-through pixels are its rounded corners.
    auto drawn = Image::blank({ 40, 60 }, 2);
    cairo_t* cr = cairo_create(drawn->surface());
    cairo_scale(cr, 2, 2);
    cairo_set_source_rgb(cr, 0, 0, 1);
    // Cairo joins each arc to the one before with a straight line and fill closes the path, so
    // four quarter circles of radius 2 make a rounded rectangle.
    cairo_arc(cr, 2, 2, 2, M_PI, 1.5 * M_PI);
    cairo_arc(cr, 38, 2, 2, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(cr, 38, 58, 2, 0, 0.5 * M_PI);
    cairo_arc(cr, 2, 58, 2, 0.5 * M_PI, M_PI);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(drawn->writePng(home() / "cover@2x.png"));
    auto cover = Image::fromFile(home() / "cover@2x.png");
    ASSERT_TRUE(cover && !cover->isOpaque());
    // The band is the range of rows, in points, that are opaque over their full width. The corners
    // take 2 points and a pixel row is 0.5, hence the limits 2.5 and 60 - 2.5 = 57.5.
    auto [top, bottom] = cover->opaqueBand();
    EXPECT_GT(top, 0);
    EXPECT_LE(top, 2.5); // the rounded rows and one more
    EXPECT_GE(bottom, 57.5);
    EXPECT_LT(bottom, 60);

    const Rect frame { 10.25, 10.25, 70, 105 }; // scaled, and off the pixel grid
    struct Case {
        const char* name;
        // A function rather than a view, because each case needs a new one for the plain round and
        // another for the wrapped round.
        std::function<std::shared_ptr<View>()> make;
        bool hides;
    };
    const Case cases[] = {
        { "opaque colour",
            [&] {
                auto v = std::make_shared<View>(frame);
                v->setBackgroundColor(Color::rgb(0, 0, 255));
                return v;
            },
            true },
        { "image with see-through corners",
            [&] {
                auto v = std::make_shared<ImageView>(frame);
                v->setImage(cover);
                return std::static_pointer_cast<View>(v);
            },
            true },
        { "the same image fitted, leaving bands free",
            [&] {
                auto v = std::make_shared<ImageView>(frame);
                v->setImage(cover);
                v->setContentMode(ContentMode::ScaleAspectFit);
                return std::static_pointer_cast<View>(v);
            },
            false },
        { "half transparent",
            [&] {
                auto v = std::make_shared<View>(frame);
                v->setBackgroundColor(Color::rgb(0, 0, 255));
                v->setAlpha(0.5);
                return v;
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Image> shots[2];
        // The flag doubles as the index: shots[0] is the plain tree and shots[1] the wrapped one,
        // where everything is painted.
        for (bool wrapped : { false, true }) {
            auto window = std::make_shared<Window>();
            window->setBackgroundColor(Color::white(1));
            window->makeKeyAndVisible();
            auto shadow = std::make_shared<ProbedView>(Rect { 0, 0, 100, 140 });
            shadow->setBackgroundColor(Color::rgb(255, 0, 0));
            window->addSubview(shadow);
            auto top = c.make();
            if (wrapped) {
                auto wrapper = std::make_shared<View>(window->bounds());
                wrapper->addSubview(top);
                top = wrapper;
            }
            window->addSubview(top);
            shots[wrapped] = Renderer::snapshotScreen();
            // The shadow's middle, (50, 70), lies well inside the cover's frame, so it is left
            // unpainted only when the cover hides it and is not wrapped.
            EXPECT_EQ(shadow->middleDrawn, wrapped || !c.hides) << "wrapped " << wrapped;
            Application::shared().reset();
        }
        // 220 x 300 pixels take in the shadow's 200 x 280 and a margin, including the cover's soft
        // edges and corners, where leaving out too much would show.
        int differing = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 220; ++x)
                differing += shots[0]->pixel(x, y) != shots[1]->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A grid's background under the opaque covers its cells hold (a shelf's wall):
// it is not painted where they lie, and the screen is the same, pixel for
// pixel, as when the cells lie in a window above and everything is painted.
TEST_F(RendererTest, opaqueCoversInsideLaterCellsHideTheBackgroundUnderThem)
{
    const Rect grid { 0, 0, 300, 400 };
    struct Case {
        const char* name;
        // Changes the first cell only, after its cover has been enlarged and before the cell joins
        // the window.
        std::function<void(View& cell, View& cover)> adjust;
        Point probe; // a point of the background under the first cell's cover
        bool hides;
    };
    const Case cases[] = {
        { "plain cells", [](View&, View&) {}, { 140, 190 }, true },
        { "a half transparent cell", [](View& cell, View&) { cell.setAlpha(0.5); }, { 140, 190 }, false },
        { "a cell clipped to rounded corners",
            [](View& cell, View&) {
                cell.setClipsToBounds(true);
                cell.setCornerRadius(6);
            },
            { 140, 190 }, false },
        { "a kept bitmap holding only its bounds",
            [&](View& cell, View& cover) {
                // The cover reaches past its cell's bottom, where the cell's
                // bitmap does not reach.
                cell.setShouldRasterize(true);
                // Moves the cover down by 100, to 110.25 to 300.25. The probe at y = 205 is then
                // inside the cover's frame but below the cell's end at 200, and above the next
                // cell's cover, which starts at 210.25.
                cover.setFrame(cover.frame().offsetBy(0, cell.bounds().height() / 2));
            },
            { 145, 205 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Image> shots[2];
        for (bool apart : { false, true }) {
            auto window = std::make_shared<Window>();
            window->setBackgroundColor(Color::white(1));
            window->makeKeyAndVisible();
            auto background = std::make_shared<ProbedView>(grid);
            background->setBackgroundColor(Color::rgb(160, 110, 60));
            window->addSubview(background);
            // The same window unless the round is apart; then the cells go to a second window, and
            // nothing inside the background's own window covers it.
            auto above = window;
            if (apart) {
                above = std::make_shared<Window>();
                above->makeKeyAndVisible();
            }
            // Four cells of 150 x 200 points, each with a cover inset by 10.25
            // points (off the pixel grid) in a content view.
            for (int i = 0; i < 4; ++i) {
                // Column from the remainder, row from the quotient: cell 3 starts at (150, 200).
                Rect frame { 150.0 * (i % 2), 200.0 * (i / 2), 150, 200 };
                auto cell = std::make_shared<View>(frame);
                auto content = std::make_shared<View>(cell->bounds());
                auto cover = std::make_shared<View>(Rect { 10.25, 10.25, 129.5, 179.5 });
                cover->setBackgroundColor(Color::rgb(30, 60, 200));
                if (i == 0) {
                    // The usual cover ends at 139.75 and 189.75, just short of the probe at (140,
                    // 190); this one reaches 150.25 and 200.25.
                    cover->setFrame({ 10.25, 10.25, 140, 190 }); // over the middle
                    c.adjust(*cell, *cover);
                }
                content->addSubview(cover);
                cell->addSubview(content);
                above->addSubview(cell);
            }
            // Taken before drawnAt, which draws the screen once more, so the picture compared is
            // that of the first drawing.
            shots[apart] = Renderer::snapshotScreen();
            EXPECT_EQ(background->drawnAt(c.probe), apart || !c.hides) << "apart " << apart;
            Application::shared().reset();
        }
        int differing = 0;
        // The grid is 600 x 800 pixels; the extra 20 each way would catch paint that strays past
        // it.
        for (int y = 0; y < 820; ++y)
            for (int x = 0; x < 620; ++x)
                differing += shots[0]->pixel(x, y) != shots[1]->pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A translucent view is drawn into a group no larger than what it draws; what
// it and its subviews paint past its bounds must still reach the screen.
TEST_F(RendererTest, translucentViewsKeepWhatTheyPaintPastTheirBounds)
{
    auto window = std::make_shared<Window>();
    window->setBackgroundColor(Color::white(1));
    window->makeKeyAndVisible();
    auto veil = std::make_shared<View>(Rect { 100, 100, 50, 50 });
    veil->setBackgroundColor(Color::rgb(255, 0, 0));
    veil->setAlpha(0.5);
    // Lies wholly outside its parent: 60 to 80 in a veil 50 wide, so 160 to 180 on screen. A group
    // cut to the veil's bounds would lose it and leave white there.
    auto outside = std::make_shared<View>(Rect { 60, 0, 20, 20 });
    outside->setBackgroundColor(Color::rgb(0, 0, 255));
    veil->addSubview(outside);
    window->addSubview(veil);
    auto icon = std::make_shared<ImageView>(Rect { 100, 300, 20, 20 });
    icon->setImage(Image::filled(Color::rgb(255, 0, 0), { 60, 60 }));
    // Centred without scaling, the 60-point image reaches 20 points past each side of the icon and
    // covers 80 to 140, so the probe at x = 85 is outside the frame.
    icon->setContentMode(ContentMode::Center);
    icon->setAlpha(0.5);
    window->addSubview(icon);
    auto bar = std::make_shared<NavigationBar>();
    bar->setFrame({ 0, 20, 375, 44 });
    // The strip reaches from 20 up to 0, above the bar's frame, so the bar's group has to include
    // it too.
    bar->setTopExtension(20);
    bar->setBarTintColor(Color::rgb(255, 0, 0));
    bar->setAlpha(0.5);
    window->addSubview(bar);

    auto shot = Renderer::snapshotScreen();
    testsupport::expectProbes(*shot,
        {
            { "the veil", 120, 130, { 255, 128, 128 } },
            { "its subview past its right edge", 170, 110, { 128, 128, 255 } },
            { "the centred image past the icon's left edge", 85, 310, { 255, 128, 128 } },
            { "the bar's status-bar strip above its frame", 10, 5, { 255, 128, 128 } },
            { "the page beside them", 250, 400, { 255, 255, 255 } },
        },
        2, 3);
}
