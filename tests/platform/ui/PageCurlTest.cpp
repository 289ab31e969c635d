#include "platform/ui/PageCurl.h"

#include <cairo.h>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// A page of noise: every pixel differs from its neighbours, so a pixel taken
// from one column or row too far shows in the frame's checksum.
cairo_surface_t* noisePage(int width, int height, std::uint32_t seed)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xff000000u | (seed >> 8);
        }
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::uint64_t frameChecksum(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
        for (int i = 0; i < cairo_image_surface_get_width(surface) * 4; ++i)
            hash = (hash ^ data[y * stride + i]) * 1099511628211ull;
    return hash;
}

} // namespace

// The frame is worked out in several ways (rows planned once for an upright
// roll, runs of copies, the per-pixel path); whichever way a frame takes,
// every pixel must come out as it did when these checksums were taken.
TEST(PageCurlTest, framesKeepEveryPixel)
{
    struct Case {
        const char* name;
        double scale;
        ui::Point corner, finger;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        { "corner half way", 2, { 375, 667 }, { 187, 540 }, 0x6c9109e3e69e7aa4 },
        { "edge half way", 2, { 375, 333 }, { 187, 333 }, 0x050337c29392fec8 },
        { "edge off the middle", 2, { 375, 300.25 }, { 20.7, 300.25 }, 0x49f396b05b027079 },
        { "top corner", 2, { 375, 0 }, { 120, 90 }, 0x8af4a4f4eb262691 },
        { "turning back from the spine", 2, { 375, 667 }, { -250, 640 }, 0x05302e2787ca16a6 },
        { "small lift, tight roll", 2, { 375, 667 }, { 360, 655 }, 0xc9e175d0bd213b2c },
        { "finger past the free edge", 2, { 375, 500 }, { 420, 380 }, 0x0ffd1f1ec812c84e },
        { "finger far past the spine", 2, { 375, 667 }, { -700, 100 }, 0x04137e061ca20f97 },
        { "flat", 2, { 375, 667 }, { 375, 667 }, 0xc5cca66a025dafaf },
        { "corner at scale 1", 1, { 375, 667 }, { 200, 600 }, 0x5bd8f012d48c8796 },
        { "edge at scale 1", 1, { 375, 400 }, { 90.5, 400 }, 0x9db5c470dad835a9 },
    };
    cairo_surface_t* pages[2][3] = {};
    for (int s = 0; s < 2; ++s)
        for (int p = 0; p < 3; ++p)
            pages[s][p] = noisePage(375 * (s + 1), 667 * (s + 1), 1234 + 77 * p + s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int s = c.scale > 1 ? 1 : 0;
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 375 * (s + 1), 667 * (s + 1));
        auto geometry = ui::PageCurlGeometry::fromFinger(
            { 375, 667 }, c.corner, c.finger, 375 * ui::PageCurl::kRadiusShare);
        ui::PageCurl::render(out, pages[s][0], pages[s][1], pages[s][2], c.scale, geometry);
        const std::uint64_t checksum = frameChecksum(out);
        EXPECT_EQ(checksum, c.checksum) << std::hex << "0x" << checksum;
        cairo_surface_destroy(out);
    }
    for (auto& scalePages : pages)
        for (auto* page : scalePages)
            cairo_surface_destroy(page);
}
