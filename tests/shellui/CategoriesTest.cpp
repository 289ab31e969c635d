// The image and view helpers pages may call, on small drawn images and a
// small tree of views and controllers.
#include "platform/ui/TabBarController.h"
#include "shellui/ImageCategories.h"
#include "shellui/ViewCategories.h"
#include "tests/platform/ui/UiTest.h"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// A 4 x 2 image: the left half red, the right half blue, drawn at scale 2.
std::shared_ptr<Image> twoColours()
{
    // The size is in points: 2 by 1 at scale 2 gives a bitmap of 4 by 2 pixels.
    auto image = Image::blank({ 2, 1 }, 2);
    auto red = Image::filled(Color::rgb(255, 0, 0), { 2, 2 });
    auto blue = Image::filled(Color::rgb(0, 0, 255), { 2, 2 });
    auto* surface = image->surface();
    cairo_t* cr = cairo_create(surface);
    // A cairo surface source is transparent outside its own area by default, so this paint colours
    // just the 2 by 2 pixels on the left.
    cairo_set_source_surface(cr, red->surface(), 0, 0);
    cairo_paint(cr);
    // The offset moves the blue source's origin to x = 2. Without it the rectangle filled next
    // would lie outside the source and stay empty.
    cairo_set_source_surface(cr, blue->surface(), 2, 0);
    cairo_rectangle(cr, 2, 0, 2, 2);
    cairo_fill(cr);
    // Destroying the context releases only the drawing state; the surface remains with the image
    // that is returned.
    cairo_destroy(cr);
    cairo_surface_mark_dirty(surface);
    return image;
}

// Pixels read as alpha, red, green, blue from the highest byte down, so the leading ff means
// opaque.
constexpr unsigned kRed = 0xffff0000, kBlue = 0xff0000ff;

TEST(ImageCategoriesTest, eachOperationGivesThePixelsItNames)
{
    // The drawn image is asserted first, so a later mismatch points to the helper under test and
    // not to the drawing.
    auto image = twoColours();
    ASSERT_EQ(image->pixelWidth(), 4);
    ASSERT_EQ(image->pixel(0, 0), kRed);
    ASSERT_EQ(image->pixel(3, 1), kBlue);

    // The rectangles are in pixels, not points: { 2, 0, 2, 2 } is the blue half, though the image
    // is only 2 points wide. The third one takes columns 1 and 2 of the lower row, one on each
    // side of the colour boundary.
    struct Sub {
        Rect pixels;
        int width, height;
        unsigned first, last;
    } subs[] = {
        { { 0, 0, 2, 2 }, 2, 2, kRed, kRed },
        { { 2, 0, 2, 2 }, 2, 2, kBlue, kBlue },
        { { 1, 1, 2, 1 }, 2, 1, kRed, kBlue },
    };
    for (const auto& s : subs) {
        auto part = ImageCategories::getSubImage(*image, s.pixels);
        ASSERT_TRUE(part);
        // The part comes back at scale 1 although the source has scale 2, so its size in points
        // equals its size in pixels.
        EXPECT_EQ(part->scale(), 1);
        EXPECT_EQ(part->pixelWidth(), s.width);
        EXPECT_EQ(part->pixelHeight(), s.height);
        EXPECT_EQ(part->pixel(0, 0), s.first);
        EXPECT_EQ(part->pixel(s.width - 1, s.height - 1), s.last);
    }
    // Columns 3 and 4 are asked for but the last column is 3. The answer is null, not a part cut
    // down to what fits.
    EXPECT_FALSE(ImageCategories::getSubImage(*image, { 3, 0, 2, 2 })) << "past the bitmap";
    EXPECT_FALSE(ImageCategories::getSubImage(*image, { 0, 0, 0, 2 })) << "empty";

    // Twice the width moves the colour boundary from x = 2 to x = 4. The probes at 2 and 5 keep
    // off the boundary, where scaling could blend the two colours.
    auto stretched = ImageCategories::resizableImageWithSize(*image, { 8, 3 });
    EXPECT_EQ(stretched->scale(), 1);
    EXPECT_EQ(stretched->pixelWidth(), 8);
    EXPECT_EQ(stretched->pixelHeight(), 3);
    EXPECT_EQ(stretched->pixel(0, 0), kRed);
    EXPECT_EQ(stretched->pixel(2, 2), kRed);
    EXPECT_EQ(stretched->pixel(5, 1), kBlue);
    EXPECT_EQ(stretched->pixel(7, 2), kBlue);

    // The width cap becomes the left and right insets and the height cap the top and bottom ones.
    auto capped = ImageCategories::resizableImageWithWidthCap(*image, 1, 0);
    EXPECT_EQ(capped->capInsets().left, 1);
    EXPECT_EQ(capped->capInsets().right, 1);
    EXPECT_EQ(capped->capInsets().top, 0);
    EXPECT_EQ(capped->capInsets().bottom, 0);
    EXPECT_EQ(capped->pixel(3, 0), kBlue) << "the same pixels";

    auto dot = ImageCategories::createImageWithColor(Color::rgb(0, 128, 0));
    EXPECT_EQ(dot->pixelWidth(), 1);
    EXPECT_EQ(dot->pixelHeight(), 1);
    // The green value 128 is 80 in hexadecimal, and the alpha is full.
    EXPECT_EQ(dot->pixel(0, 0), 0xff008000u);
}

TEST(ViewCategoriesTest, frameEdgesAndSizesKeepTheOtherValues)
{
    View view({ 10, 20, 30, 40 });
    // The edges are sums of origin and size: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(ViewCategories::right(view), 40);
    EXPECT_EQ(ViewCategories::bottom(view), 60);
    // Setting the bottom moves the view and does not stretch it: y becomes 100 - 40 = 60.
    ViewCategories::setBottom(view, 100);
    EXPECT_EQ(view.frame(), (Rect { 10, 60, 30, 40 })) << "the height stays";
    // Three setters run before one check, so a setter that disturbed another value would show. The
    // height of 40 is still the one given at the start.
    ViewCategories::setLeft(view, 1);
    ViewCategories::setTop(view, 2);
    ViewCategories::setWidth(view, 5);
    EXPECT_EQ(view.frame(), (Rect { 1, 2, 5, 40 }));
    ViewCategories::setSize(view, { 7, 8 });
    ViewCategories::setOrigin(view, { 3, 4 });
    EXPECT_EQ(view.frame(), (Rect { 3, 4, 7, 8 }));
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ResponderChainTest : public testsupport::UiTest { };

// The walk answers the controller of the nearest root view up the chain, a
// tab bar controller's selected page in its place, and nothing off any page.
TEST_F(ResponderChainTest, theWalkFindsTheControllerAViewBelongsTo)
{
    auto page = std::make_shared<ViewController>();
    auto inner = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    auto deeper = std::make_shared<View>(Rect { 0, 0, 5, 5 });
    page->view()->addSubview(inner);
    inner->addSubview(deeper);

    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({ first, second });
    tabs->setSelectedIndex(1);
    auto onTabs = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    // The view is added to the tab bar controller's own view and not to either page, so the
    // expected answer comes from the selected index, which is 1 and therefore the second page.
    tabs->view()->addSubview(onTabs);

    auto loose = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    auto looseChild = std::make_shared<View>(Rect { 0, 0, 1, 1 });
    loose->addSubview(looseChild);

    // The rows hold plain pointers, which stay valid because the shared pointers above live until
    // the end of the test.
    struct Case {
        const char* name;
        const View* view;
        ViewController* traversed;
        ViewController* containing;
    } cases[] = {
        { "a page's root view", page->view().get(), page.get(), page.get() },
        { "a view on the page", inner.get(), page.get(), page.get() },
        { "a view two levels down", deeper.get(), page.get(), page.get() },
        { "a view on the tab bar controller", onTabs.get(), second.get(), second.get() },
        { "a view on no page", loose.get(), nullptr, nullptr },
        { "a child of a view on no page", looseChild.get(), nullptr, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two lookups are given the same expected controller in every row, including null for
        // views that belong to no page.
        EXPECT_EQ(ViewCategories::traverseResponderChainForUIViewController(*c.view), c.traversed);
        EXPECT_EQ(ViewCategories::containingViewController(*c.view), c.containing);
    }
}

} // namespace
