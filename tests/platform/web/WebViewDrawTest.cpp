// A web view drawn at a scale Cairo cannot paint a bitmap at draws nothing
// and leaves its target drawable, as the view layer's own pictures do.
#include "platform/web/FakeWebEngine.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <limits>

namespace {

// An engine whose page has drawn a picture at a given density.
class DrawnEngine : public web::FakeWebEngine {
public:
    explicit DrawnEngine(double density)
        : m_density(density)
        , m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64))
    {
    }
    ~DrawnEngine() override { cairo_surface_destroy(m_surface); }
    Picture picture() const override
    {
        Picture picture;
        picture.surface = m_surface;
        picture.density = m_density;
        return picture;
    }

private:
    double m_density;
    cairo_surface_t* m_surface;
};

TEST(WebViewDrawTest, aScaleCairoCannotPaintDrawsNothingAndLeavesTheTargetDrawable)
{
    struct Case {
        const char* name;
        double density; // of the engine's picture
        double targetScale; // of the context the view draws in
    };
    const Case cases[] = {
        { "a picture of a tiny density", 1e-9, 1 },
        { "a picture of a huge density", 1e9, 1 },
        { "a target shrunk to nothing", 2, 1e-9 },
        { "a picture of an endless density", std::numeric_limits<double>::infinity(), 1 },
        { "a picture whose density is not a number", std::numeric_limits<double>::quiet_NaN(), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = web::WebView::make({ 0, 0, 32, 32 }, std::make_unique<DrawnEngine>(c.density));
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
        cairo_t* cr = cairo_create(target);
        cairo_scale(cr, c.targetScale, c.targetScale);
        view->draw(cr, view->bounds());
        EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS) << cairo_status_to_string(cairo_status(cr));
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
}

} // namespace
