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
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

    // The light of a staged pixel: light in the low half, gloss in the high
    // half, or kAsItIs for a pixel taken unchanged (its alpha kept).
    constexpr std::uint32_t kAsItIs = 0xffffffff;
    constexpr std::uint32_t lightAndGloss(int light, int gloss)
    {
        return static_cast<std::uint32_t>(light) | static_cast<std::uint32_t>(gloss) << 16;
    }

    // out[i] = shade(in[i], ...) by each pixel's light and gloss; `in` may be
    // `out`. Without Gloss every gloss is 0; with AsItIs a pixel whose
    // light is kAsItIs is taken unchanged. Each channel is scaled apart from
    // the others, as shade() does it, four pixels at a time.
#if defined(__x86_64__) && defined(__GNUC__)
    // lightSpan() eight pixels at a time, on processors that have it: the
    // same steps on both 128-bit halves. Returns how many pixels it lit.
    template <bool Gloss>
    __attribute__((target("avx2"))) __m256i litChannels(__m256i shifted, __m256i lightGloss)
    {
        __m256i light = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lightGloss, 0x00), 0x00);
        __m256i lit = _mm256_mulhi_epu16(shifted, light);
        if constexpr (Gloss) {
            __m256i gloss = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lightGloss, 0x55), 0x55);
            __m256i white = _mm256_set1_epi16(255);
            lit = _mm256_add_epi16(
                lit, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(white, lit), gloss), 8));
        }
        return lit;
    }

    template <bool Gloss, bool AsItIs>
    __attribute__((target("avx2"))) int lightEight(
        std::uint32_t* out, const std::uint32_t* in, const std::uint32_t* lights, int count)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000));
        int i = 0;
        for (; i + 8 <= count; i += 8) {
            __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            __m256i lightGloss = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lights + i));
            __m256i low = litChannels<Gloss>(
                _mm256_unpacklo_epi8(zero, pixels), _mm256_unpacklo_epi32(lightGloss, lightGloss));
            __m256i high = litChannels<Gloss>(
                _mm256_unpackhi_epi8(zero, pixels), _mm256_unpackhi_epi32(lightGloss, lightGloss));
            __m256i lit = _mm256_or_si256(_mm256_packus_epi16(low, high), opaque);
            if constexpr (AsItIs) {
                __m256i kept = _mm256_cmpeq_epi32(lightGloss, _mm256_set1_epi32(-1));
                lit = _mm256_blendv_epi8(lit, pixels, kept);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), lit);
        }
        return i;
    }
#endif

    template <bool Gloss, bool AsItIs>
    void lightSpan(std::uint32_t* out, const std::uint32_t* in, const std::uint32_t* lights, int count)
    {
        int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        static const bool eight = __builtin_cpu_supports("avx2");
        if (eight && count >= 8)
            i = lightEight<Gloss, AsItIs>(out, in, lights, count);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i white = _mm_set1_epi16(255);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000));
        // Two pixels' channels c in the high bytes of 16-bit lanes, each
        // pixel's light and gloss spread over its four lanes: c * light >> 8 is
        // the high half of (c << 8) * light.
        auto channels = [&](__m128i shifted, __m128i lightGloss) {
            __m128i light = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lightGloss, 0x00), 0x00);
            __m128i lit = _mm_mulhi_epu16(shifted, light);
            if constexpr (Gloss) {
                __m128i gloss = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lightGloss, 0x55), 0x55);
                lit = _mm_add_epi16(
                    lit, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(white, lit), gloss), 8));
            }
            return lit;
        };
        for (; i + 4 <= count; i += 4) {
            __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i lightGloss = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lights + i));
            __m128i low
                = channels(_mm_unpacklo_epi8(zero, pixels), _mm_unpacklo_epi32(lightGloss, lightGloss));
            __m128i high
                = channels(_mm_unpackhi_epi8(zero, pixels), _mm_unpackhi_epi32(lightGloss, lightGloss));
            __m128i lit = _mm_or_si128(_mm_packus_epi16(low, high), opaque);
            if constexpr (AsItIs) {
                __m128i kept = _mm_cmpeq_epi32(lightGloss, _mm_set1_epi32(-1));
                lit = _mm_or_si128(_mm_and_si128(kept, pixels), _mm_andnot_si128(kept, lit));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lit);
        }
#endif
        for (; i < count; ++i)
            out[i]
                = AsItIs && lights[i] == kAsItIs ? in[i] : shade(in[i], lights[i] & 0xffff, lights[i] >> 16);
    }
    // Pixels staged one by one: any light, or none.
    void applyLight(std::uint32_t* out, const std::uint32_t* in, const std::uint32_t* lights, int count)
    {
        lightSpan<true, true>(out, in, lights, count);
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

#if defined(__x86_64__) && defined(__GNUC__)
    // A mask of four doubles as a mask of four 32-bit lanes.
    __attribute__((target("avx2"))) inline __m128i narrowMask(__m256d mask)
    {
        return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(
            _mm256_castpd_si256(mask), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)));
    }
    // Where 0 <= x < w and 0 <= y < h, lane by lane.
    __attribute__((target("avx2"))) inline __m128i insidePage(__m256d x, __m256d y, __m256d w, __m256d h)
    {
        const __m256d zero = _mm256_setzero_pd();
        return narrowMask(_mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GE_OQ), _mm256_cmp_pd(y, zero, _CMP_GE_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(x, w, _CMP_LT_OQ), _mm256_cmp_pd(y, h, _CMP_LT_OQ))));
    }
#endif

    // The roll's shape and light by distance from the axis, and the
    // shadows' light by distance: they depend on the radius and the shadow's
    // width only, which stay the same over most frames of a turn, so the last
    // ones made are kept.
    struct RollTables {
        // In steps of 1/kSteps pixel: how far the sheet's point lies along
        // the normal, and the light.
        static constexpr int kSteps = 8;
        double r, shadowWidth;
        std::vector<float> upperMove, lowerMove;
        std::vector<int> upperLight, upperGloss, lowerLight;
        std::vector<int> shadowLight; // the page beneath, by distance past the roll
        std::vector<int> frontShadowLight; // the flat front, by distance from the turned part

        RollTables(double radius, double shadow)
            : r(radius)
            , shadowWidth(shadow)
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

        static std::shared_ptr<const RollTables> of(double r, double shadowWidth)
        {
            static std::mutex mutex;
            static std::shared_ptr<const RollTables> last;
            std::lock_guard lock(mutex);
            if (!last || last->r != r || last->shadowWidth != shadowWidth)
                last = std::make_shared<const RollTables>(r, shadowWidth);
            return last;
        }
    };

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
        static constexpr int kSteps = RollTables::kSteps;
        std::shared_ptr<const RollTables> tables;
        // Where the roll's two sides take their pixels from, as offsets
        // along the row and down the page, and their light (lightAndGloss).
        std::vector<double> upperX, upperY, lowerX, lowerY;
        std::vector<std::uint32_t> upperLit, lowerLit;
        // The same four moves side by side, step after step, for rollFour().
        std::vector<double> moves;

        void prepare()
        {
            tables = RollTables::of(r, shadowWidth);
            const auto steps = tables->upperMove.size();
            upperX.resize(steps), upperY.resize(steps), lowerX.resize(steps), lowerY.resize(steps);
            upperLit.resize(steps), lowerLit.resize(steps);
            moves.resize(4 * steps);
            for (std::size_t i = 0; i < steps; ++i) {
                upperX[i] = tables->upperMove[i] * nx, upperY[i] = tables->upperMove[i] * ny;
                lowerX[i] = tables->lowerMove[i] * nx, lowerY[i] = tables->lowerMove[i] * ny;
                upperLit[i] = lightAndGloss(tables->upperLight[i], tables->upperGloss[i]);
                lowerLit[i] = lightAndGloss(tables->lowerLight[i], 0);
                moves[4 * i] = upperX[i], moves[4 * i + 1] = upperY[i];
                moves[4 * i + 2] = lowerX[i], moves[4 * i + 3] = lowerY[i];
            }
        }

        // Where each pixel comes from, and how it is shaded: work() says so to
        // a sink, which either draws the pixel or, for a roll that runs
        // straight down the page, notes it once for every row.
        enum Source : std::uint8_t { FrontPage, BackPage, UnderPage };

        // Draws the pixels of row y as work() names them: each pixel is taken
        // from its page and its light noted, and every range worked out is
        // then lit in one pass.
        struct RowWriter {
            uint32_t* line;
            uint32_t* lights; // by column
            const Bitmap* pages[3];
            const uint32_t* frontLine;
            const uint32_t* underLine;
            uint32_t at(Source source, int x, int y) const
            {
                const Bitmap& page = *pages[source];
                return reinterpret_cast<const uint32_t*>(page.data + y * page.stride)[x];
            }
            void copy(int from, int to, Source source) const
            {
                const uint32_t* row = source == FrontPage ? frontLine : underLine;
                std::memcpy(line + from, row + from, (to - from) * sizeof(uint32_t));
            }
            void raw(int x, Source source, int column, int y) const
            {
                line[x] = at(source, column, y);
                lights[x] = kAsItIs;
            }
            void dim(int x, Source source, int column, int y, int light) const
            {
                line[x] = at(source, column, y);
                lights[x] = lightAndGloss(light, 0);
            }
            void shade(int x, Source source, int column, int y, int light, int gloss) const
            {
                line[x] = at(source, column, y);
                lights[x] = lightAndGloss(light, gloss);
            }
            void worked(int from, int to) const
            {
                applyLight(line + from, line + from, lights + from, to - from);
            }
        };

        void row(int y, uint32_t* lights) const
        {
            RowWriter writer { reinterpret_cast<uint32_t*>(out + y * outStride), lights,
                { &front, &back, &under }, reinterpret_cast<const uint32_t*>(front.data + y * front.stride),
                reinterpret_cast<const uint32_t*>(under.data + y * under.stride) };
            row(y, writer);
        }

        template <class Sink> void row(int y, Sink& sink) const
        {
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
                copy(std::max(x, 0), span[0], d0, sink);
                work(std::max(x, span[0]), span[1], y, d0, bx, by, sink);
                x = std::max(x, span[1]);
            }
            copy(x, width, d0, sink);
        }

        // The pixels that need working out, from `from` to `to` of row y:
        // the distance to the axis and the mirrored point move by a fixed
        // step per pixel.
        template <class Sink>
        void work(int from, int to, int y, double d0, double bx, double by, Sink& sink) const
        {
            if constexpr (std::is_same_v<Sink, RowWriter>) {
                if (nx > 0 && to > from) {
                    workAlong(from, to, y, d0, bx, by, sink);
                    return;
                }
            }
            // Everything the loop reads, in locals: the stores to the row
            // could otherwise alias the frame's own fields and force reloads.
            const double w = width, h = height, nx = this->nx, ny = this->ny, r = this->r;
            const int lastColumn = width - 1;
            const double* upperAlong = upperX.data();
            const double* upperDown = upperY.data();
            const double* lowerAlong = lowerX.data();
            const double* lowerDown = lowerY.data();
            const int* upperShade = tables->upperLight.data();
            const int* upperShine = tables->upperGloss.data();
            const int* lowerShade = tables->lowerLight.data();
            const int* pastShade = tables->shadowLight.data();
            const int* frontShade = tables->frontShadowLight.data();
            const int reach = static_cast<int>(tables->frontShadowLight.size()) - 1;
            const int shadowSteps = static_cast<int>(tables->shadowLight.size());
            const int rollSteps = static_cast<int>(upperX.size());
            const double kx = 1 - 2 * nx * nx, ky = -2 * nx * ny;
            const double py = y + 0.5;
            double d = d0 + nx * from;
            double qx = bx + kx * from, qy = by + ky * from;
            for (int x = from; x < to; ++x, d += nx, qx += kx, qy += ky) {
                if (d < 0) {
                    // The turned part lies flat on top, its back up: the
                    // sheet's point is this one mirrored across the roll.
                    if (qx >= 0 && qy >= 0 && qx < w && qy < h) {
                        sink.raw(x, BackPage, lastColumn - int(qx), int(qy));
                        continue;
                    }
                    // Still flat; a soft shadow where the turned part ends.
                    double gap = std::max(std::max(-qx, qx - w), std::max(-qy, qy - h));
                    if (gap < reach && r > 0)
                        sink.dim(x, FrontPage, x, y, frontShade[int(gap)]);
                    else
                        sink.raw(x, FrontPage, x, y);
                    continue;
                }
                if (d < r) {
                    int i = std::min(int(d * kSteps), rollSteps - 1);
                    double px = x + 0.5;
                    double sx = px + upperAlong[i], sy = py + upperDown[i];
                    // Nearest pixels: the roll squeezes the page, so a finer
                    // sample would not show.
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                        sink.shade(x, BackPage, lastColumn - int(sx), int(sy), upperShade[i], upperShine[i]);
                        continue;
                    }
                    sx = px + lowerAlong[i], sy = py + lowerDown[i];
                    if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                        sink.dim(x, FrontPage, int(sx), int(sy), lowerShade[i]);
                        continue;
                    }
                }
                int past = int(std::max(0.0, d - r));
                if (past < shadowSteps)
                    sink.dim(x, UnderPage, x, y, pastShade[past]);
                else
                    sink.raw(x, UnderPage, x, y);
            }
            if (to > from)
                sink.worked(from, to);
        }

        // work() for a normal pointing along the row (nx > 0), the usual turn:
        // d only grows along the row, so the row meets the turned part, the
        // roll and the shadow once each, in that order, and each gets a loop
        // of its own. d and the mirrored point take the same steps as in
        // work(), so every pixel comes out the same.
        void workAlong(int from, int to, int y, double d0, double bx, double by, const RowWriter& sink) const
        {
            const double w = width, h = height, nx = this->nx, ny = this->ny, r = this->r;
            const int lastColumn = width - 1;
            const double* upperAlong = upperX.data();
            const double* upperDown = upperY.data();
            const double* lowerAlong = lowerX.data();
            const double* lowerDown = lowerY.data();
            const std::uint32_t* upperLight = upperLit.data();
            const std::uint32_t* lowerLight = lowerLit.data();
            const int* pastShade = tables->shadowLight.data();
            const int* frontShade = tables->frontShadowLight.data();
            const int reach = static_cast<int>(tables->frontShadowLight.size()) - 1;
            const int shadowSteps = static_cast<int>(tables->shadowLight.size());
            const int rollSteps = static_cast<int>(upperX.size());
            const double kx = 1 - 2 * nx * nx, ky = -2 * nx * ny;
            const double py = y + 0.5;
            uint32_t* line = sink.line;
            uint32_t* lights = sink.lights;
            const uint32_t* frontLine = sink.frontLine;
            const uint32_t* underLine = sink.underLine;
            const unsigned char* backData = back.data;
            const unsigned char* frontData = front.data;
            const int backStride = back.stride, frontStride = front.stride;
            auto pixel = [](const unsigned char* data, int stride, int column, int row) {
                return reinterpret_cast<const uint32_t*>(data + row * stride)[column];
            };
            double d = d0 + nx * from;
            double qx = bx + kx * from, qy = by + ky * from;
            int x = from;
            // Where the processor has it, four pixels at a time while four
            // steps stay in the stretch, then one by one; the steps are the
            // same additions either way.
            const bool four = fourWide();
            // The turned part lying flat, its back up, and the flat front
            // beside it, shadowed near its edge.
            if (four)
                turnedFour(x, to, d, qx, qy, sink);
            for (; x < to && d < 0; ++x, d += nx, qx += kx, qy += ky) {
                if (qx >= 0 && qy >= 0 && qx < w && qy < h) {
                    line[x] = pixel(backData, backStride, lastColumn - int(qx), int(qy));
                    lights[x] = kAsItIs;
                    continue;
                }
                double gap = std::max(std::max(-qx, qx - w), std::max(-qy, qy - h));
                line[x] = frontLine[x];
                lights[x] = gap < reach && r > 0 ? lightAndGloss(frontShade[int(gap)], 0) : kAsItIs;
            }
            // The roll; where neither side of the sheet is there, the page
            // beneath in the darkest shadow.
            if (four)
                rollFour(x, to, d, py, sink);
            for (; x < to && d < r; ++x, d += nx) {
                int i = std::min(int(d * kSteps), rollSteps - 1);
                double px = x + 0.5;
                double sx = px + upperAlong[i], sy = py + upperDown[i];
                if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                    line[x] = pixel(backData, backStride, lastColumn - int(sx), int(sy));
                    lights[x] = upperLight[i];
                    continue;
                }
                sx = px + lowerAlong[i], sy = py + lowerDown[i];
                if (sx >= 0 && sy >= 0 && sx < w && sy < h) {
                    line[x] = pixel(frontData, frontStride, int(sx), int(sy));
                    lights[x] = lowerLight[i];
                    continue;
                }
                line[x] = underLine[x];
                lights[x] = lightAndGloss(pastShade[0], 0);
            }
            applyLight(line + from, line + from, lights + from, x - from);
            // The page beneath, in the roll's shadow and then as it is (four
            // at a time, the pixels past the shadow are noted kAsItIs).
            const int shadowFrom = x;
            if (four)
                shadowFour(x, to, d, sink);
            for (; x < to; ++x, d += nx) {
                int past = int(std::max(0.0, d - r));
                if (past >= shadowSteps)
                    break;
                lights[x] = lightAndGloss(pastShade[past], 0);
            }
            lightSpan<false, true>(
                line + shadowFrom, underLine + shadowFrom, lights + shadowFrom, x - shadowFrom);
            std::memcpy(line + x, underLine + x, (to - x) * sizeof(uint32_t));
        }

#if defined(__x86_64__) && defined(__GNUC__)
        static bool fourWide()
        {
            static const bool avx2 = __builtin_cpu_supports("avx2");
            return avx2;
        }

        // workAlong()'s pixels four at a time, each lane taking the same steps
        // as the loop for one pixel. Each goes on while four more pixels stay
        // in its stretch, and leaves x and the steps where it stopped.
        __attribute__((target("avx2"))) void turnedFour(
            int& x, int to, double& d, double& qx, double& qy, const RowWriter& sink) const
        {
            const double kx = 1 - 2 * nx * nx, ky = -2 * nx * ny;
            const __m256d w = _mm256_set1_pd(width), h = _mm256_set1_pd(height);
            const __m256d sign = _mm256_set1_pd(-0.0);
            const __m256d reach = _mm256_set1_pd(static_cast<double>(tables->frontShadowLight.size() - 1));
            const __m128i lastColumn = _mm_set1_epi32(width - 1), stride = _mm_set1_epi32(back.stride / 4);
            const __m128i asItIs = _mm_set1_epi32(-1);
            const __m128i rolled = r > 0 ? asItIs : _mm_setzero_si128();
            const int* backPixels = reinterpret_cast<const int*>(back.data);
            for (; x + 4 <= to; x += 4) {
                const double d3 = d + nx + nx + nx;
                if (!(d3 < 0))
                    return;
                const double qx1 = qx + kx, qx2 = qx1 + kx, qx3 = qx2 + kx;
                const double qy1 = qy + ky, qy2 = qy1 + ky, qy3 = qy2 + ky;
                __m256d mx = _mm256_setr_pd(qx, qx1, qx2, qx3), my = _mm256_setr_pd(qy, qy1, qy2, qy3);
                d = d3 + nx, qx = qx3 + kx, qy = qy3 + ky;
                __m128i in = insidePage(mx, my, w, h);
                __m128i index = _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(my), stride),
                    _mm_sub_epi32(lastColumn, _mm256_cvttpd_epi32(mx)));
                __m128i sheet = _mm_mask_i32gather_epi32(_mm_setzero_si128(), backPixels, index, in, 4);
                // std::max(a, b) is (a < b ? b : a), which is max_pd(b, a).
                __m256d gap = _mm256_max_pd(_mm256_max_pd(_mm256_sub_pd(my, h), _mm256_xor_pd(my, sign)),
                    _mm256_max_pd(_mm256_sub_pd(mx, w), _mm256_xor_pd(mx, sign)));
                __m128i shadowed = _mm_andnot_si128(
                    in, _mm_and_si128(narrowMask(_mm256_cmp_pd(gap, reach, _CMP_LT_OQ)), rolled));
                __m128i light = _mm_mask_i32gather_epi32(
                    asItIs, tables->frontShadowLight.data(), _mm256_cvttpd_epi32(gap), shadowed, 4);
                __m128i page = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sink.frontLine + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.line + x), _mm_blendv_epi8(page, sheet, in));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.lights + x), light);
            }
        }

        __attribute__((target("avx2"))) void rollFour(
            int& x, int to, double& d, double py, const RowWriter& sink) const
        {
            const __m256d w = _mm256_set1_pd(width), h = _mm256_set1_pd(height);
            const __m256d steps = _mm256_set1_pd(kSteps), half = _mm256_set1_pd(0.5),
                          down = _mm256_set1_pd(py);
            const __m128i lastStep = _mm_set1_epi32(static_cast<int>(upperX.size()) - 1);
            const __m128i lastColumn = _mm_set1_epi32(width - 1);
            const __m128i backStride = _mm_set1_epi32(back.stride / 4),
                          frontStride = _mm_set1_epi32(front.stride / 4);
            const std::uint32_t beneath = static_cast<std::uint32_t>(tables->shadowLight[0]);
            const auto* backPixels = reinterpret_cast<const std::uint32_t*>(back.data);
            const auto* frontPixels = reinterpret_cast<const std::uint32_t*>(front.data);
            const double* stepMoves = moves.data();
            // Each lane's table row and pages' pixels are read one by one:
            // gathers cost more here than the loads they stand for.
            alignas(16) int at[4], upperAt[4], lowerAt[4], upper[4], lower[4];
            for (; x + 4 <= to; x += 4) {
                const double d1 = d + nx, d2 = d1 + nx, d3 = d2 + nx;
                if (!(d3 < r))
                    return;
                __m256d distances = _mm256_setr_pd(d, d1, d2, d3);
                d = d3 + nx;
                _mm_store_si128(reinterpret_cast<__m128i*>(at),
                    _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(distances, steps)), lastStep));
                // Four rows of (upper x, upper y, lower x, lower y), turned
                // into four columns.
                __m256d m0 = _mm256_loadu_pd(stepMoves + 4 * at[0]),
                        m1 = _mm256_loadu_pd(stepMoves + 4 * at[1]);
                __m256d m2 = _mm256_loadu_pd(stepMoves + 4 * at[2]),
                        m3 = _mm256_loadu_pd(stepMoves + 4 * at[3]);
                __m256d t0 = _mm256_unpacklo_pd(m0, m1), t1 = _mm256_unpackhi_pd(m0, m1);
                __m256d t2 = _mm256_unpacklo_pd(m2, m3), t3 = _mm256_unpackhi_pd(m2, m3);
                __m256d px = _mm256_add_pd(
                    _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3))), half);
                __m256d sx = _mm256_add_pd(px, _mm256_permute2f128_pd(t0, t2, 0x20));
                __m256d sy = _mm256_add_pd(down, _mm256_permute2f128_pd(t1, t3, 0x20));
                __m128i upperIn = insidePage(sx, sy, w, h);
                _mm_store_si128(reinterpret_cast<__m128i*>(upper), upperIn);
                _mm_store_si128(reinterpret_cast<__m128i*>(upperAt),
                    _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(sy), backStride),
                        _mm_sub_epi32(lastColumn, _mm256_cvttpd_epi32(sx))));
                sx = _mm256_add_pd(px, _mm256_permute2f128_pd(t0, t2, 0x31));
                sy = _mm256_add_pd(down, _mm256_permute2f128_pd(t1, t3, 0x31));
                _mm_store_si128(reinterpret_cast<__m128i*>(lower), insidePage(sx, sy, w, h));
                _mm_store_si128(reinterpret_cast<__m128i*>(lowerAt),
                    _mm_add_epi32(
                        _mm_mullo_epi32(_mm256_cvttpd_epi32(sy), frontStride), _mm256_cvttpd_epi32(sx)));
                for (int lane = 0; lane < 4; ++lane) {
                    if (upper[lane]) {
                        sink.line[x + lane] = backPixels[upperAt[lane]];
                        sink.lights[x + lane] = upperLit[at[lane]];
                    } else if (lower[lane]) {
                        sink.line[x + lane] = frontPixels[lowerAt[lane]];
                        sink.lights[x + lane] = lowerLit[at[lane]];
                    } else {
                        sink.line[x + lane] = sink.underLine[x + lane];
                        sink.lights[x + lane] = beneath;
                    }
                }
            }
        }

        // The lights of the page beneath past the roll; kAsItIs past the shadow.
        __attribute__((target("avx2"))) void shadowFour(
            int& x, int to, double& d, const RowWriter& sink) const
        {
            const __m256d radius = _mm256_set1_pd(r), zero = _mm256_setzero_pd();
            const __m128i steps = _mm_set1_epi32(static_cast<int>(tables->shadowLight.size()));
            for (; x + 4 <= to; x += 4) {
                const double d1 = d + nx, d2 = d1 + nx, d3 = d2 + nx;
                __m256d distances = _mm256_setr_pd(d, d1, d2, d3);
                d = d3 + nx;
                // std::max(0.0, t) is max_pd(t, 0.0).
                __m128i past = _mm256_cvttpd_epi32(_mm256_max_pd(_mm256_sub_pd(distances, radius), zero));
                // A distance too far for an int converts to INT_MIN: never read there.
                __m128i inTable
                    = _mm_and_si128(_mm_cmplt_epi32(past, steps), _mm_cmpgt_epi32(past, _mm_set1_epi32(-1)));
                __m128i light = _mm_mask_i32gather_epi32(
                    _mm_set1_epi32(-1), tables->shadowLight.data(), past, inTable, 4);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.lights + x), light);
            }
        }
#else
        static bool fourWide() { return false; }
        void turnedFour(int&, int, double&, double&, double&, const RowWriter&) const { }
        void rollFour(int&, int, double&, double, const RowWriter&) const { }
        void shadowFour(int&, int, double&, const RowWriter&) const { }
#endif

        // Pixels away from the roll and the turned part: the flat front
        // before the axis, the page beneath after it.
        template <class Sink> void copy(int from, int to, double d0, Sink& sink) const
        {
            from = std::max(from, 0);
            if (to <= from)
                return;
            // Where d crosses 0 along the row.
            double cross = std::abs(nx) < 1e-12 ? (d0 < 0 ? width : -1) : -d0 / nx;
            int split = static_cast<int>(std::clamp(std::ceil(cross), double(from), double(to)));
            bool frontFirst = std::abs(nx) < 1e-12 ? d0 < 0 : nx > 0;
            if (split > from)
                sink.copy(from, split, frontFirst ? FrontPage : UnderPage);
            if (to > split)
                sink.copy(split, to, frontFirst ? UnderPage : FrontPage);
        }

        // A roll that runs straight down the page: d and the mirrored point
        // do not change from row to row, so every row takes its pixels from
        // the same columns of the same row of the pages, in the same light.
        // The first row is worked out once and the others follow its plan.
        struct Plan {
            enum Kind : std::uint8_t { Copied, Shifted, Moved, DimmedInPlace, Dimmed, Shaded };
            struct Run {
                int from, to;
                Source source;
                Kind kind;
            };
            // By column: which page and kind, the column read, the light.
            std::vector<std::uint8_t> kinds, sources;
            std::vector<int> columns;
            std::vector<std::uint32_t> lights; // lightAndGloss()
            std::vector<Run> runs;

            explicit Plan(int width)
                : kinds(width)
                , sources(width)
                , columns(width)
                , lights(width)
            {
            }
            void add(int x, Kind kind, Source source, int column, int light, int gloss)
            {
                kinds[x] = kind, sources[x] = source, columns[x] = column;
                lights[x] = lightAndGloss(light, gloss);
            }
            void copy(int from, int to, Source source)
            {
                for (int x = from; x < to; ++x)
                    add(x, Copied, source, x, 256, 0);
            }
            void raw(int x, Source source, int column, int) { add(x, Moved, source, column, 256, 0); }
            void dim(int x, Source source, int column, int, int light)
            {
                add(x, Dimmed, source, column, light, 0);
            }
            void shade(int x, Source source, int column, int, int light, int gloss)
            {
                add(x, Shaded, source, column, light, gloss);
            }
            void worked(int, int) { }
            // Neighbours of one kind from one page go together; a pixel read
            // from its own column is a copy, or dimmed in place.
            void close()
            {
                const int width = static_cast<int>(kinds.size());
                for (int x = 0; x < width; ++x) {
                    auto kind = static_cast<Kind>(kinds[x]);
                    if (kind == Moved && columns[x] == x)
                        kind = Copied;
                    if (kind == Dimmed && columns[x] == x)
                        kind = DimmedInPlace;
                    auto source = static_cast<Source>(sources[x]);
                    Run* last = runs.empty() ? nullptr : &runs.back();
                    // Columns read one after the other from elsewhere in
                    // the row: the turned part lying flat is such a copy.
                    if (kind == Moved && last && last->source == source
                        && (last->kind == Moved || last->kind == Shifted) && columns[x] == columns[x - 1] + 1
                        && (last->kind == Shifted || last->to - last->from == 1)) {
                        last->kind = Shifted;
                        last->to = x + 1;
                        continue;
                    }
                    if (last && last->kind == kind && last->source == source)
                        last->to = x + 1;
                    else
                        runs.push_back({ x, x + 1, source, kind });
                }
            }
        };
        std::unique_ptr<Plan> plan;

        void planRows()
        {
            if (ny != 0 || nx == 0)
                return;
            plan = std::make_unique<Plan>(width);
            row(0, *plan);
            plan->close();
        }

        void followPlan(int y) const
        {
            auto* line = reinterpret_cast<uint32_t*>(out + y * outStride);
            const uint32_t* rows[3] = { reinterpret_cast<const uint32_t*>(front.data + y * front.stride),
                reinterpret_cast<const uint32_t*>(back.data + y * back.stride),
                reinterpret_cast<const uint32_t*>(under.data + y * under.stride) };
            const int* columns = plan->columns.data();
            const std::uint32_t* lights = plan->lights.data();
            for (const auto& run : plan->runs) {
                const uint32_t* source = rows[run.source];
                switch (run.kind) {
                case Plan::Copied:
                    std::memcpy(line + run.from, source + run.from, (run.to - run.from) * sizeof(uint32_t));
                    break;
                case Plan::Shifted:
                    std::memcpy(
                        line + run.from, source + columns[run.from], (run.to - run.from) * sizeof(uint32_t));
                    break;
                case Plan::Moved:
                    for (int x = run.from; x < run.to; ++x)
                        line[x] = source[columns[x]];
                    break;
                case Plan::DimmedInPlace:
                    lightSpan<false, false>(
                        line + run.from, source + run.from, lights + run.from, run.to - run.from);
                    break;
                case Plan::Dimmed:
                    for (int x = run.from; x < run.to; ++x)
                        line[x] = source[columns[x]];
                    lightSpan<false, false>(
                        line + run.from, line + run.from, lights + run.from, run.to - run.from);
                    break;
                case Plan::Shaded:
                    for (int x = run.from; x < run.to; ++x)
                        line[x] = source[columns[x]];
                    lightSpan<true, false>(
                        line + run.from, line + run.from, lights + run.from, run.to - run.from);
                    break;
                }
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
            // The frame is read only once a band is taken: a worker that
            // starts late finds none left, and the frame may be gone by then.
            std::vector<uint32_t> lights;
            for (int band; (band = next.fetch_add(1)) < count;) {
                if (lights.empty() && !frame->plan)
                    lights.resize(frame->width);
                int end = std::min(frame->height, (band + 1) * rows);
                for (int y = band * rows; y < end; ++y)
                    frame->plan ? frame->followPlan(y) : frame->row(y, lights.data());
                if (done.fetch_add(1) + 1 == count) {
                    std::lock_guard lock(mutex);
                    finished.notify_all();
                }
            }
        }
    };

    // A frame is mostly copies bound by memory: every thread more adds
    // processor time (waking it, and copies slowed by each other's), while
    // past two the frame comes little sooner. One thread of the pool and the
    // calling one.
    constexpr int kMostHelpers = 1;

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
    frame.planRows();

    auto bands = std::make_shared<Bands>();
    bands->frame = &frame;
    bands->rows = 32;
    bands->count = (frame.height + bands->rows - 1) / bands->rows;
    // A planned frame is copies bound by memory: a helper adds the cost of
    // waking it and brings the frame no sooner.
    int helpers = frame.plan ? 0 : std::clamp(foundation::Queue::usableProcessors() - 1, 0, kMostHelpers);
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
