#include "platform/ui/PageCurl.h"

#include "platform/foundation/Queue.h"

#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace ui {

namespace {

    struct Bitmap {
        const unsigned char* data;
        int stride;
        int width, height;

        explicit Bitmap(cairo_surface_t* surface)
            : data(cairo_image_surface_get_data(surface))
            , stride(cairo_image_surface_get_stride(surface))
            , width(cairo_image_surface_get_width(surface))
            , height(cairo_image_surface_get_height(surface))
        {
        }
        uint32_t at(int x, int y) const
        {
            x = std::clamp(x, 0, width - 1);
            y = std::clamp(y, 0, height - 1);
            return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        }
        // Bilinear sample at a pixel-space point (pixel centres at +0.5).
        uint32_t sample(double x, double y) const
        {
            x -= 0.5, y -= 0.5;
            int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
            double fx = x - x0, fy = y - y0;
            uint32_t a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
            uint32_t result = 0xff000000;
            for (int shift = 0; shift < 24; shift += 8) {
                double top = ((a >> shift) & 0xff) * (1 - fx) + ((b >> shift) & 0xff) * fx;
                double bottom = ((c >> shift) & 0xff) * (1 - fx) + ((d >> shift) & 0xff) * fx;
                result |= static_cast<uint32_t>(top * (1 - fy) + bottom * fy + 0.5) << shift;
            }
            return result;
        }
    };

    // Scales a pixel's colour by `light` (0..1) and then moves it toward white by `gloss`.
    uint32_t shade(uint32_t pixel, double light, double gloss = 0)
    {
        uint32_t result = 0xff000000;
        for (int shift = 0; shift < 24; shift += 8) {
            double c = ((pixel >> shift) & 0xff) * light;
            c += (255 - c) * gloss;
            result |= static_cast<uint32_t>(std::clamp(c, 0.0, 255.0) + 0.5) << shift;
        }
        return result;
    }

    struct Frame {
        Bitmap front, back, under;
        unsigned char* out;
        int outStride;
        int width, height;
        double ax, ay, nx, ny, r; // in pixels
        double shadowWidth;

        bool inside(double x, double y) const { return x >= 0 && y >= 0 && x < width && y < height; }

        // How far a point lies outside the page, in pixels (0 inside).
        double outside(double x, double y) const
        {
            double dx = std::max({ 0.0, -x, x - width }), dy = std::max({ 0.0, -y, y - height });
            return std::hypot(dx, dy);
        }

        uint32_t backFlat(double x, double y) const
        {
            return back.at(width - 1 - static_cast<int>(x), static_cast<int>(y));
        }

        void row(int y) const
        {
            auto* line = reinterpret_cast<uint32_t*>(out + y * outStride);
            auto* frontLine = reinterpret_cast<const uint32_t*>(front.data + y * front.stride);
            auto* underLine = reinterpret_cast<const uint32_t*>(under.data + y * under.stride);
            double py = y + 0.5;
            for (int x = 0; x < width; ++x) {
                double px = x + 0.5;
                double d = (px - ax) * nx + (py - ay) * ny;
                if (d < 0) {
                    // The turned part lies flat on top, its back up: the
                    // sheet's point is this one mirrored across the roll.
                    double move = M_PI * r - 2 * d;
                    double qx = px + move * nx, qy = py + move * ny;
                    if (inside(qx, qy)) {
                        line[x] = backFlat(qx, qy);
                        continue;
                    }
                    // Still flat and untouched; a soft shadow where the turned part ends.
                    double gap = outside(qx, qy), reach = shadowWidth / 2;
                    line[x] = gap < reach && r > 0
                        ? shade(frontLine[x], 1 - 0.6 * PageCurl::kShadowStrength * (1 - gap / reach))
                        : frontLine[x];
                    continue;
                }
                if (d < r) {
                    double a = std::asin(d / r);
                    double upper = M_PI - a; // the back side, on top
                    double move = r * upper - d;
                    double qx = px + move * nx, qy = py + move * ny;
                    if (inside(qx, qy)) {
                        double slope = -std::cos(upper); // 0 at the side, 1 on top
                        double gloss = 0.22 * std::exp(-std::pow((upper - 0.62 * M_PI) / 0.14, 2));
                        line[x] = shade(back.sample(width - qx, qy), 0.72 + 0.28 * slope, gloss);
                        continue;
                    }
                    move = r * a - d; // the front side, rising from the page
                    qx = px + move * nx, qy = py + move * ny;
                    if (inside(qx, qy)) {
                        line[x] = shade(front.sample(qx, qy), 0.55 + 0.45 * std::cos(a));
                        continue;
                    }
                }
                double beyond = d - r;
                line[x] = beyond < shadowWidth ? shade(underLine[x],
                              1 - PageCurl::kShadowStrength * (1 - std::max(0.0, beyond) / shadowWidth))
                                               : underLine[x];
            }
        }
    };

    // Rows go out in bands; the calling thread works too, so a busy pool
    // only slows the frame down. Workers that start late find nothing left.
    struct Bands {
        const Frame* frame;
        int count;
        int rows;
        std::atomic<int> next { 0 };
        std::atomic<int> done { 0 };
        std::mutex mutex;
        std::condition_variable finished;

        void work()
        {
            for (int band; (band = next.fetch_add(1)) < count;) {
                int end = std::min(frame->height, (band + 1) * rows);
                for (int y = band * rows; y < end; ++y)
                    frame->row(y);
                if (done.fetch_add(1) + 1 == count) {
                    std::lock_guard lock(mutex);
                    finished.notify_all();
                }
            }
        }
    };

} // namespace

PageCurlGeometry PageCurlGeometry::fromFinger(Size page, Point corner, Point finger, double maxRadius)
{
    auto clampTo = [&finger](Point centre, double reach) {
        double dx = finger.x - centre.x, dy = finger.y - centre.y;
        double length = std::hypot(dx, dy);
        if (length > reach && length > 0)
            finger = { centre.x + dx * reach / length, centre.y + dy * reach / length };
    };
    // The sheet is fastened along the spine: its corner can reach no farther
    // than the page's width from the spine's end on its side, nor than the
    // diagonal from the other end.
    clampTo({ 0, corner.y }, page.width);
    clampTo({ 0, page.height - corner.y }, std::hypot(page.width, page.height));
    PageCurlGeometry g;
    double half = std::hypot(corner.x - finger.x, corner.y - finger.y) / 2;
    if (half < 1e-6) {
        g.axis = { page.width * 2, 0 };
        return g;
    }
    g.normal = { (corner.x - finger.x) / (2 * half), (corner.y - finger.y) / (2 * half) };
    // Small lifts roll tighter, so the corner stays under the finger and the
    // curl fades out smoothly as the finger returns to the corner.
    g.radius = std::min(maxRadius, 2 * half / M_PI);
    Point middle { (corner.x + finger.x) / 2, (corner.y + finger.y) / 2 };
    double back = M_PI * g.radius / 2;
    g.axis = { middle.x - back * g.normal.x, middle.y - back * g.normal.y };
    return g;
}

void PageCurl::render(cairo_surface_t* out, cairo_surface_t* front, cairo_surface_t* back,
    cairo_surface_t* under, double scale, const PageCurlGeometry& geometry)
{
    cairo_surface_flush(out);
    Frame frame { Bitmap(front), Bitmap(back), Bitmap(under), cairo_image_surface_get_data(out),
        cairo_image_surface_get_stride(out), cairo_image_surface_get_width(out),
        cairo_image_surface_get_height(out), geometry.axis.x * scale, geometry.axis.y * scale,
        geometry.normal.x, geometry.normal.y, geometry.radius * scale, 0 };
    if (geometry.isFlat()) {
        frame.ax = frame.width * 4.0;
        frame.r = 0;
    }
    frame.shadowWidth = std::max(frame.r, 8 * scale) * 1.5;

    auto bands = std::make_shared<Bands>();
    bands->frame = &frame;
    bands->rows = 32;
    bands->count = (frame.height + bands->rows - 1) / bands->rows;
    int helpers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 7);
    for (int i = 0; i < helpers; ++i)
        foundation::Queue::global().async([bands] { bands->work(); });
    bands->work();
    {
        std::unique_lock lock(bands->mutex);
        bands->finished.wait(lock, [&] { return bands->done.load() == bands->count; });
    }
    cairo_surface_mark_dirty(out);
}

} // namespace ui
