#include "platform/ui/PageCurl.h"

#include "platform/foundation/Queue.h"

#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    };

    // Scales a pixel's colour by `light` and then moves it toward white by
    // `gloss`, both in 256ths; red and blue share one multiply.
    inline uint32_t shade(uint32_t pixel, uint32_t light, uint32_t gloss)
    {
        uint32_t redBlue = ((pixel & 0xff00ff) * light >> 8) & 0xff00ff;
        uint32_t green = ((pixel & 0x00ff00) * light >> 8) & 0x00ff00;
        redBlue += ((0xff00ff - redBlue) * gloss >> 8) & 0xff00ff;
        green += ((0x00ff00 - green) * gloss >> 8) & 0x00ff00;
        return 0xff000000 | redBlue | green;
    }

    // `shade` without gloss, two channels per multiply.
    inline uint32_t dim(uint32_t pixel, uint32_t light)
    {
        uint32_t redBlue = ((pixel & 0xff00ff) * light >> 8) & 0xff00ff;
        uint32_t green = ((pixel & 0x00ff00) * light >> 8) & 0x00ff00;
        return 0xff000000 | redBlue | green;
    }

    int fraction256(double value) { return static_cast<int>(std::clamp(value, 0.0, 1.0) * 256 + 0.5); }

    // The x range [from, to) of a row where lo <= a * x + b < hi.
    void solve(double a, double b, double lo, double hi, double& from, double& to)
    {
        if (std::abs(a) < 1e-12) {
            if (b < lo || b >= hi)
                from = to = 0;
            return;
        }
        double x1 = (lo - b) / a, x2 = (hi - b) / a;
        from = std::max(from, std::min(x1, x2));
        to = std::min(to, std::max(x1, x2));
    }

    struct Frame {
        Frame(cairo_surface_t* frontPage, cairo_surface_t* backPage, cairo_surface_t* underPage)
            : front(frontPage)
            , back(backPage)
            , under(underPage)
        {
        }

        Bitmap front, back, under;
        unsigned char* out = nullptr;
        int outStride = 0;
        int width = 0, height = 0;
        double ax = 0, ay = 0, nx = 1, ny = 0, r = 0; // in pixels
        double shadowWidth = 0;
        // The roll by distance from the axis, in steps of 1/kSteps pixel:
        // how far the sheet's point lies along the normal, and the light.
        static constexpr int kSteps = 8;
        std::vector<float> upperMove, lowerMove;
        std::vector<int> upperLight, upperGloss, lowerLight;
        std::vector<int> shadowLight; // the page beneath, by distance past the roll
        std::vector<int> frontShadowLight; // the flat front, by distance from the turned part

        void prepare()
        {
            int steps = static_cast<int>(std::ceil(r * kSteps)) + 1;
            upperMove.resize(steps), lowerMove.resize(steps);
            upperLight.resize(steps), upperGloss.resize(steps), lowerLight.resize(steps);
            for (int i = 0; i < steps; ++i) {
                double d = std::min(r, (i + 0.5) / kSteps);
                double a = r > 0 ? std::asin(std::min(1.0, d / r)) : 0;
                double upper = M_PI - a; // the back side, on top
                upperMove[i] = static_cast<float>(r * upper - d);
                lowerMove[i] = static_cast<float>(r * a - d); // the front side, rising from the page
                upperLight[i] = fraction256(0.72 + 0.28 * -std::cos(upper));
                upperGloss[i] = fraction256(0.22 * std::exp(-std::pow((upper - 0.62 * M_PI) / 0.14, 2)));
                lowerLight[i] = fraction256(0.55 + 0.45 * std::cos(a));
            }
            int reach = static_cast<int>(std::ceil(shadowWidth / 2)) + 1;
            frontShadowLight.resize(reach);
            for (int i = 0; i < reach; ++i)
                frontShadowLight[i]
                    = fraction256(1 - 0.6 * PageCurl::kShadowStrength * (1 - i / (shadowWidth / 2)));
            int shadowSteps = static_cast<int>(std::ceil(shadowWidth)) + 1;
            shadowLight.resize(shadowSteps);
            for (int i = 0; i < shadowSteps; ++i)
                shadowLight[i] = fraction256(1 - PageCurl::kShadowStrength * (1 - i / shadowWidth));
        }

        void row(int y) const
        {
            auto* line = reinterpret_cast<uint32_t*>(out + y * outStride);
            auto* frontLine = reinterpret_cast<const uint32_t*>(front.data + y * front.stride);
            auto* underLine = reinterpret_cast<const uint32_t*>(under.data + y * under.stride);
            // d and the mirrored point are linear along the row, so the
            // pixels that need work lie in two ranges; the rest are copies.
            double d0 = (0.5 - ax) * nx + (y + 0.5 - ay) * ny;
            double rollFrom = 0, rollTo = width;
            solve(nx, d0, -1, r + shadowWidth + 1, rollFrom, rollTo);
            double reach = shadowWidth / 2 + 2;
            double turnedFrom = 0, turnedTo = width;
            solve(nx, d0, -1e9, 1, turnedFrom, turnedTo);
            double bx = 0.5 + (M_PI * r - 2 * d0) * nx, by = y + 0.5 + (M_PI * r - 2 * d0) * ny;
            solve(1 - 2 * nx * nx, bx, -reach, width + reach, turnedFrom, turnedTo);
            solve(-2 * nx * ny, by, -reach, height + reach, turnedFrom, turnedTo);
            // Widened by a pixel each way; the full work is right anywhere.
            auto start = [this](double x) {
                return static_cast<int>(std::clamp(std::floor(x) - 1, 0.0, double(width)));
            };
            auto end = [this](double x) {
                return static_cast<int>(std::clamp(std::ceil(x) + 1, 0.0, double(width)));
            };
            int spans[2][2] = { { start(rollFrom), rollTo > rollFrom ? end(rollTo) : 0 },
                { start(turnedFrom), turnedTo > turnedFrom ? end(turnedTo) : 0 } };
            if (spans[0][0] > spans[1][0])
                std::swap(spans[0], spans[1]);
            int x = 0;
            for (auto& span : spans) {
                if (span[1] <= span[0])
                    continue;
                copy(std::max(x, 0), span[0], d0, line, frontLine, underLine);
                work(std::max(x, span[0]), span[1], y, d0, bx, by, line, frontLine, underLine);
                x = std::max(x, span[1]);
            }
            copy(x, width, d0, line, frontLine, underLine);
        }

        // The pixels that need working out, from `from` to `to` of row y:
        // the distance to the axis and the mirrored point move by a fixed
        // step per pixel.
        void work(int from, int to, int y, double d0, double bx, double by, uint32_t* line,
            const uint32_t* frontLine, const uint32_t* underLine) const
        {
            // Everything the loop reads, in locals: the stores to `line` could
            // otherwise alias the frame's own fields and force reloads.
            const double w = width, h = height, nx = this->nx, ny = this->ny, r = this->r;
            const int lastColumn = width - 1;
            const unsigned char* backData = back.data;
            const unsigned char* frontData = front.data;
            const int backStride = back.stride, frontStride = front.stride;
            const float* upper = upperMove.data();
            const float* lower = lowerMove.data();
            const int* upperShade = upperLight.data();
            const int* upperShine = upperGloss.data();
            const int* lowerShade = lowerLight.data();
            const int* pastShade = shadowLight.data();
            const int* frontShade = frontShadowLight.data();
            const int reach = static_cast<int>(frontShadowLight.size()) - 1;
            const int shadowSteps = static_cast<int>(shadowLight.size());
            const int rollSteps = static_cast<int>(upperMove.size());
            auto pixelAt = [](const unsigned char* data, int stride, int x, int y) {
                return reinterpret_cast<const uint32_t*>(data + y * stride)[x];
            };
            const double kx = 1 - 2 * nx * nx, ky = -2 * nx * ny;
            const double py = y + 0.5;
            double d = d0 + nx * from;
            double qx = bx + kx * from, qy = by + ky * from;
            for (int x = from; x < to; ++x, d += nx, qx += kx, qy += ky) {
                if (d < 0) {
                    // The turned part lies flat on top, its back up: the
                    // sheet's point is this one mirrored across the roll.
                    if (qx >= 0 && qy >= 0 && qx < w && qy < h) {
                        line[x] = pixelAt(backData, backStride, lastColumn - int(qx), int(qy));
                        continue;
                    }
                    // Still flat; a soft shadow where the turned part ends.
                    double gap = std::max(std::max(-qx, qx - w), std::max(-qy, qy - h));
                    line[x] = gap < reach && r > 0 ? dim(frontLine[x], frontShade[int(gap)]) : frontLine[x];
                    continue;
                }
                if (d < r) {
                    int i = std::min(int(d * kSteps), rollSteps - 1);
                    double px = x + 0.5;
                    double sx = px + upper[i] * nx, sy = py + upper[i] * ny;
                    // Nearest pixels: the roll squeezes the page, so a finer
                    // sample would not show.
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                        line[x] = shade(pixelAt(backData, backStride, lastColumn - int(sx), int(sy)),
                            upperShade[i], upperShine[i]);
                        continue;
                    }
                    sx = px + lower[i] * nx, sy = py + lower[i] * ny;
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                        line[x] = dim(pixelAt(frontData, frontStride, int(sx), int(sy)), lowerShade[i]);
                        continue;
                    }
                }
                int past = int(std::max(0.0, d - r));
                line[x] = past < shadowSteps ? dim(underLine[x], pastShade[past]) : underLine[x];
            }
        }

        // Pixels away from the roll and the turned part: the flat front
        // before the axis, the page beneath after it.
        void copy(int from, int to, double d0, uint32_t* line, const uint32_t* frontLine,
            const uint32_t* underLine) const
        {
            from = std::max(from, 0);
            if (to <= from)
                return;
            // Where d crosses 0 along the row.
            double cross = std::abs(nx) < 1e-12 ? (d0 < 0 ? width : -1) : -d0 / nx;
            int split = static_cast<int>(std::clamp(std::ceil(cross), double(from), double(to)));
            bool frontFirst = std::abs(nx) < 1e-12 ? d0 < 0 : nx > 0;
            const uint32_t* first = frontFirst ? frontLine : underLine;
            const uint32_t* second = frontFirst ? underLine : frontLine;
            std::memcpy(line + from, first + from, (split - from) * sizeof(uint32_t));
            std::memcpy(line + split, second + split, (to - split) * sizeof(uint32_t));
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
    Frame frame(front, back, under);
    frame.out = cairo_image_surface_get_data(out);
    frame.outStride = cairo_image_surface_get_stride(out);
    frame.width = cairo_image_surface_get_width(out);
    frame.height = cairo_image_surface_get_height(out);
    frame.ax = geometry.axis.x * scale;
    frame.ay = geometry.axis.y * scale;
    frame.nx = geometry.normal.x;
    frame.ny = geometry.normal.y;
    frame.r = geometry.radius * scale;
    if (geometry.isFlat()) {
        frame.ax = frame.width * 4.0;
        frame.r = 0;
    }
    frame.shadowWidth = std::max(frame.r, 8 * scale) * 1.5;
    frame.prepare();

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
