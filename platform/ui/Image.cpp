/*
 * Finds, decodes, caches and draws bitmaps held in Cairo surfaces. A name is resolved to a file,
 * the file's bytes pass a size check on the header, and the decoded pixels end up either with
 * alpha or in Cairo's opaque format, which later decides how they are drawn and reported. Named
 * lookups share one process-wide table of folders, weak and strong references and decodes begun
 * ahead of use. That table has no lock, so lookups, folder changes and cache clearing belong on
 * one thread; workers touch just the small locked record they share with the lookup.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Queue.h"
#include "platform/ui/CairoScale.h"
#include "platform/ui/Color.h"

#include <algorithm>
#include <bit>
#include <cairo.h>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <list>
#include <map>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace ui {

namespace {

    // Named images stay decoded while they are used and, up to a budget, after:
    // screens made again (the shelf, the reader's bars) find their pictures
    // without decoding them again. The least recently asked-for go first.
    constexpr long long kNamedCacheBytes = 32ll * 1024 * 1024;

    // A named picture handed to a worker before its first use. Whoever
    // starts it decodes it: the worker, or named() when it comes first.
    struct Ahead {
        // Set before the record is queued and left alone afterwards, which is why it is read
        // without the mutex.
        std::filesystem::path file;
        std::mutex mutex;
        std::condition_variable done;
        bool started = false;
        // Kept apart from `image` because a failed decode finishes too, with a null image; waiting
        // for a non-null one would then hang.
        bool finished = false;
        std::shared_ptr<Image> image;

        // True when the caller is to decode it.
        bool start()
        {
            // The exchange hands out true once: the first caller gets the old false, turned round,
            // and later callers get false and must wait() instead.
            std::lock_guard lock(mutex);
            return !std::exchange(started, true);
        }
        void finish(std::shared_ptr<Image> decoded)
        {
            {
                // The lock is dropped before notify_all(), so a woken waiter does not run straight
                // into a mutex still held here.
                std::lock_guard lock(mutex);
                image = std::move(decoded);
                finished = true;
            }
            done.notify_all();
        }
        // Blocks until finish() has run, so somebody must have claimed the decode with start()
        // first, as named() makes sure of. The predicate covers a finish() that came before the
        // wait as well as spurious wake-ups.
        std::shared_ptr<Image> wait()
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return finished; });
            return image;
        }
    };

    struct Resources {
        std::vector<std::filesystem::path> folders;
        bool defaultsAdded = false;
        // Weak, so a name finds its image as long as anyone holds it, even after `kept` has
        // dropped it.
        std::map<std::string, std::weak_ptr<Image>> cache;
        // Decodes asked for by decodeAhead() and not yet collected; named() takes an entry out
        // when it uses it.
        std::map<std::string, std::shared_ptr<Ahead>> ahead;
        std::list<std::pair<std::string, std::shared_ptr<Image>>> kept; // most recent first
        long long keptBytes = 0;

        // Marks a name as just used. A known one moves to the front at no cost in bytes; a new one
        // is added, and then the oldest go until the budget holds. A 1000 by 1000 image at 4 bytes
        // a pixel counts 4,000,000 bytes, so eight fit in the 33,554,432 and a ninth pushes out
        // the last.
        void keep(const std::string& name, const std::shared_ptr<Image>& image)
        {
            auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& e) { return e.first == name; });
            if (it != kept.end()) {
                kept.splice(kept.begin(), kept, it);
                return;
            }
            // Stride times rows is what the bitmap takes up in memory, row padding included. The
            // same sum is used on removal, so the total stays in step with the list.
            long long bytes = static_cast<long long>(cairo_image_surface_get_stride(image->surface()))
                * image->pixelHeight();
            kept.emplace_front(name, image);
            keptBytes += bytes;
            // The newest entry stays even when it exceeds the budget alone, which can happen since
            // one decoded image may take 64 MiB.
            while (keptBytes > kNamedCacheBytes && kept.size() > 1) {
                // A reference into the list's last node, so its bytes must be subtracted before
                // pop_back() destroys it.
                const auto& last = kept.back().second;
                keptBytes -= static_cast<long long>(cairo_image_surface_get_stride(last->surface()))
                    * last->pixelHeight();
                kept.pop_back();
            }
        }
        // Forgets the images but not the folders. Images held by callers stay valid, and a worker
        // still decoding keeps its own reference to its record, whose result is then dropped.
        void clear()
        {
            cache.clear();
            ahead.clear();
            kept.clear();
            keptBytes = 0;
        }
    };

    Resources& resources()
    {
        static Resources instance;
        return instance;
    }

    void addDefaultFolders(Resources& r)
    {
        if (r.defaultsAdded)
            return;
        // Set before the search, so the folders are looked for once even when none is found.
        r.defaultsAdded = true;
        if (const char* env = std::getenv("READER_RESOURCES"))
            r.folders.push_back(std::filesystem::path(env) / "images");
        std::error_code ec;
        auto dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        // Climbs from the program's directory and stops at the first one that has
        // resources/images. If the link could not be read, `ec` is set and the loop does not run.
        for (; !ec && !dir.empty(); dir = dir.parent_path()) {
            if (std::filesystem::is_directory(dir / "resources" / "images")) {
                r.folders.push_back(dir / "resources" / "images");
                break;
            }
            // The parent of the root is the root itself, so without this test the climb would not
            // end.
            if (dir == dir.root_path())
                break;
        }
    }

    // Expects the file name without its extension: "back@2x" gives 2 and "back" gives 1. A stem
    // that is nothing but the suffix counts as a plain name.
    double scaleFromName(const std::string& stem)
    {
        if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0)
            return 3;
        if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0)
            return 2;
        return 1;
    }

    struct PngReader {
        const std::vector<unsigned char>* data;
        size_t offset = 0;
    };

    // Cairo's read callback: it must deliver exactly `length` bytes or fail. Running past the end
    // of the data is an error, so a truncated PNG stops here instead of reading beyond the buffer.
    cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length)
    {
        auto* r = static_cast<PngReader*>(closure);
        if (r->offset + length > r->data->size())
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->data->data() + r->offset, length);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }

    // Images come from the network (covers, splash screens): a few hundred
    // bytes can claim a bitmap of gigabytes, so both sides and the decoded size
    // are limited before anything is allocated.
    constexpr long kMaxSide = Image::kMaxPixelSide;
    constexpr long long kMaxDecodedBytes = Image::kMaxDecodedBytes;

    // The sides are tested first, which keeps the product small enough not to overflow. At 4 bytes
    // a pixel, 4096 by 4096 is exactly 67,108,864 bytes and passes; 8192 by 2049 passes the side
    // test but fails on bytes.
    bool acceptableSize(long long width, long long height)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide
            && width * height * 4 <= kMaxDecodedBytes;
    }

    // A new image surface, or nullptr when Cairo could not make one.
    cairo_surface_t* createSurface(cairo_format_t format, int width, int height)
    {
        cairo_surface_t* s = cairo_image_surface_create(format, width, height);
        // On failure Cairo returns an error surface and not null, so the status has to be asked
        // for; callers can then test for a plain nullptr.
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        return s;
    }

    // The size a PNG's header claims (its first chunk must be IHDR), read
    // before libpng allocates the bitmap.
    bool pngHeaderAcceptable(const std::vector<unsigned char>& data)
    {
        static const unsigned char kSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        // 24 bytes reach just past the two sizes: 8 of signature, 4 of chunk length, 4 of chunk
        // type at 12, then width at 16 and height at 20. The length test must come first, as the
        // reads below rely on it.
        if (data.size() < 24 || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0
            || std::memcmp(data.data() + 12, "IHDR", 4) != 0)
            return false;
        auto bigEndian = [&](size_t at) {
            // Each byte is widened before the shift, since a high top byte shifted as an int would
            // run into the sign bit. Bytes 00 00 04 00 give 1024.
            return (static_cast<uint32_t>(data[at]) << 24) | (static_cast<uint32_t>(data[at + 1]) << 16)
                | (static_cast<uint32_t>(data[at + 2]) << 8) | data[at + 3];
        };
        return acceptableSize(bigEndian(16), bigEndian(20));
    }

    struct JpegError {
        // Must stay the first member: jpegFail() gets a pointer to this base and casts it back to
        // the whole struct to find `jump`.
        jpeg_error_mgr base;
        std::jmp_buf jump;
    };

    void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
    // Damaged data is common; warnings are not worth a line each.
    void jpegQuiet(j_common_ptr) { }

    // Decodes into a new RGB24 surface, or nullptr. libjpeg reports errors by
    // longjmp, which skips destructors: nothing here may own a C++ object, and
    // every buffer comes from libjpeg's pools, freed by jpeg_destroy_decompress.
    cairo_surface_t* decodeJpeg(const unsigned char* bytes, size_t length)
    {
        jpeg_decompress_struct info;
        JpegError error;
        info.err = jpeg_std_error(&error.base);
        error.base.error_exit = jpegFail;
        error.base.output_message = jpegQuiet;
        // Volatile because it changes between setjmp and a possible longjmp; an ordinary local
        // would have an indeterminate value in the error branch, which needs it to free the
        // surface.
        cairo_surface_t* volatile surface = nullptr;
        // Comes before the first libjpeg call that can fail, since the error handler jumps here.
        // An error at any later step lands in this branch, which frees both the decompressor and
        // the surface.
        if (setjmp(error.jump)) {
            jpeg_destroy_decompress(&info);
            if (surface)
                cairo_surface_destroy(surface);
            return nullptr;
        }
        jpeg_create_decompress(&info);
        // Progressive images keep all coefficients in memory; bound what libjpeg may take.
        info.mem->max_memory_to_use = 4 * kMaxDecodedBytes;
        jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
        jpeg_read_header(&info, TRUE);
        // Checked on the header's sizes, before jpeg_start_decompress() sets up its working
        // buffers.
        if (!acceptableSize(info.image_width, info.image_height)) {
            jpeg_destroy_decompress(&info);
            return nullptr;
        }
        // Cairo's opaque pixels are native-endian 0xXXRRGGBB words: BGRX bytes.
        static_assert(std::endian::native == std::endian::little);
        // Has to follow jpeg_read_header(), which fills in default output settings and would
        // overwrite it.
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
        // Four components a pixel is what makes a decoded row match a surface row; any other
        // layout leaves `surface` null and ends below.
        if (info.output_components == 4 && acceptableSize(width, height))
            surface = createSurface(CAIRO_FORMAT_RGB24, width, height);
        if (!surface) {
            jpeg_destroy_decompress(&info);
            return nullptr;
        }
        unsigned char* pixels = cairo_image_surface_get_data(surface);
        const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
        while (info.output_scanline < info.output_height) {
            // Points libjpeg straight at the surface's own row, so no row buffer or copy is
            // needed. The stride, not the width, steps from row to row.
            JSAMPROW row = pixels + info.output_scanline * stride;
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
                break;
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        // The pixels were written behind Cairo's back, so it must be told before it draws from the
        // surface.
        cairo_surface_mark_dirty(surface);
        return surface;
    }

    // The rows [first, last) of an ARGB surface whose pixels are all opaque,
    // when every row between the first and the last such row is: an image
    // whose only see-through pixels lie in its top and bottom rows (rounded
    // corners, say) still hides what is under that band. {0, 0} when none.
    std::pair<int, int> opaqueRows(cairo_surface_t* s)
    {
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
        size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(s));
        auto rowOpaque = [&](int y) {
            // Cairo's ARGB pixel is a native-endian word with alpha in the top 8 bits, so the
            // shift works whatever the byte order.
            auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x)
                if ((row[x] >> 24) != 0xff)
                    return false;
            return true;
        };
        int first = 0, last = height;
        while (first < height && !rowOpaque(first))
            ++first;
        if (first == height)
            return { 0, 0 };
        // Stops at first + 1 at the latest, because row `first` is known to be opaque.
        while (last > first && !rowOpaque(last - 1))
            --last;
        // Both end rows have been tested, so just the ones between remain. With 10 rows of which 0
        // and 9 are see-through the answer is {1, 9}; if row 5 is too, it is {0, 0}.
        for (int y = first + 1; y < last - 1; ++y)
            if (!rowOpaque(y))
                return { 0, 0 };
        return { first, last };
    }

    // Opened at the end so that tellg() gives the size. A missing, empty or partly read file gives
    // an empty vector, which the decoders turn into no image.
    std::vector<unsigned char> readAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return {};
        auto size = static_cast<std::streamoff>(in.tellg());
        if (size <= 0)
            return {};
        std::vector<unsigned char> data(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(data.data()), size))
            return {};
        return data;
    }

} // namespace

// A scale that is zero, negative or not a number becomes 1, because size() and opaqueBand() divide
// by it.
Image::Image(cairo_surface_t* surface, double scale)
    : m_surface(surface)
    , m_scale(scale > 0 ? scale : 1)
{
}

Image::~Image()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void Image::addResourceFolder(const std::filesystem::path& folder)
{
    auto& r = resources();
    // The defaults go in first so that the new folder lands ahead of them; the folder added last
    // is searched first. The cache is cleared because a name may now lead to another file.
    addDefaultFolders(r);
    r.folders.insert(r.folders.begin(), folder);
    r.clear();
}

std::vector<std::filesystem::path> Image::resourceFolders()
{
    addDefaultFolders(resources());
    return resources().folders;
}

void Image::clearNamedCache() { resources().clear(); }

namespace {

    // Offers `take` the files named() tries for a name, in its order, until
    // it takes one.
    template <typename Take> void offerFiles(const Resources& r, const std::string& name, Take take)
    {
        for (const auto& folder : r.folders) {
            for (const auto& candidate : { name + "@2x.png", name + ".png", name, name + ".jpg" }) {
                auto path = folder / candidate;
                std::error_code ec;
                // A file that `take` refuses does not end the search: the next candidate, then the
                // next folder, is offered.
                if (std::filesystem::is_regular_file(path, ec) && take(path))
                    return;
            }
        }
    }

} // namespace

std::shared_ptr<Image> Image::named(const std::string& name)
{
    if (name.empty())
        return nullptr;
    auto& r = resources();
    addDefaultFolders(r);
    // A miss leaves an empty weak entry under the name, which counts as absent until an image is
    // stored in it.
    if (auto cached = r.cache[name].lock()) {
        // Also puts back an image that the budget had dropped but somebody still held.
        r.keep(name, cached);
        return cached;
    }
    std::shared_ptr<Image> image;
    std::filesystem::path tried;
    if (auto ahead = r.ahead.find(name); ahead != r.ahead.end()) {
        // Taken out of the table before use, so a decode made ahead serves one lookup and later
        // ones go through the cache.
        auto entry = std::move(ahead->second);
        r.ahead.erase(ahead);
        // If the worker has not begun, the decode happens here and wait() returns at once; if it
        // has, wait() blocks until it is done. The worker's own start() then answers false and it
        // does nothing.
        if (entry->start())
            entry->finish(fromFile(entry->file));
        image = entry->wait();
        tried = entry->file;
    }
    // Reached without a decode made ahead, or after one that failed. In the second case `tried`
    // skips the file already found undecodable, and the other candidates still get their turn.
    if (!image)
        offerFiles(r, name, [&](const auto& file) { return file != tried && (image = fromFile(file)); });
    // Failures are not remembered, so a name without a usable file is searched for again each
    // time.
    if (image) {
        r.cache[name] = image;
        r.keep(name, image);
    }
    return image;
}

void Image::decodeAhead(const std::vector<std::string>& names)
{
    auto& r = resources();
    addDefaultFolders(r);
    for (const auto& name : names) {
        // Skips names already under way or still alive in the cache, so repeated calls do not
        // decode twice.
        if (name.empty() || r.ahead.count(name) || r.cache[name].lock())
            continue;
        std::filesystem::path first;
        // Accepts the first existing file without decoding it. If it proves damaged, named() goes
        // on to the others.
        offerFiles(r, name, [&](const auto& file) {
            first = file;
            return true;
        });
        if (first.empty())
            continue;
        auto entry = std::make_shared<Ahead>();
        entry->file = std::move(first);
        r.ahead[name] = entry;
        // The worker captures the shared record and not the table, which it must not touch from
        // its thread.
        foundation::Queue::global(foundation::Queue::Priority::High).async([entry] {
            if (entry->start())
                entry->finish(fromFile(entry->file));
        });
    }
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path)
{
    return fromData(readAll(path), scaleFromName(path.stem().string()));
}

std::shared_ptr<Image> Image::fromData(const std::vector<unsigned char>& data, double scale)
{
    // FF D8 opens a JPEG. Everything else goes to the PNG path, whose header check turns away data
    // that is neither.
    if (data.size() > 3 && data[0] == 0xff && data[1] == 0xd8)
        return fromJpegData(data, scale);
    return fromPngData(data, scale);
}

std::shared_ptr<Image> Image::fromPngData(const std::vector<unsigned char>& data, double scale)
{
    if (!pngHeaderAcceptable(data))
        return nullptr;
    PngReader reader { &data };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_format_t format = cairo_image_surface_get_format(s);
    std::pair<int, int> opaque { 0, 0 };
    if (format == CAIRO_FORMAT_ARGB32) {
        opaque = opaqueRows(s);
        // When the opaque rows span the full height no pixel uses its alpha, so the image is
        // converted to the opaque format and isOpaque() will answer true.
        if (opaque == std::pair { 0, cairo_image_surface_get_height(s) })
            format = CAIRO_FORMAT_RGB24;
    }
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        format = CAIRO_FORMAT_ARGB32;
    if (format != cairo_image_surface_get_format(s)) {
        // Two formats only: with alpha, or opaque (which draws as a plain copy).
        cairo_surface_t* converted
            = createSurface(format, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
        if (!converted) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        cairo_t* cr = cairo_create(converted);
        cairo_set_source_surface(cr, s, 0, 0);
        // SOURCE replaces the target's pixels, alpha included, instead of blending over them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        s = converted;
    }
    auto image = std::make_shared<Image>(s, scale);
    // Matters for images with alpha; opaqueBand() answers for an opaque one before looking at the
    // rows.
    image->m_opaqueRows = opaque;
    return image;
}

std::shared_ptr<Image> Image::fromJpegData(const std::vector<unsigned char>& data, double scale)
{
    if (data.empty())
        return nullptr;
    cairo_surface_t* surface = decodeJpeg(data.data(), data.size());
    return surface ? std::make_shared<Image>(surface, scale) : nullptr;
}

std::shared_ptr<Image> Image::filled(const Color& color, Size size)
{
    // The paint fills the whole bitmap, including pixels gained by rounding up. A translucent
    // colour stays translucent, since it lands on clear pixels.
    auto image = blank(size, 1);
    cairo_t* cr = cairo_create(image->surface());
    color.setSource(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
}

std::shared_ptr<Image> Image::blank(Size size, double scale, bool opaque)
{
    // Rounds up so the requested area fits, and gives at least one pixel for an empty size. A
    // width of 10.2 at scale 2 is 20.4, so 21 pixels, and size() then reports 10.5.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    return std::make_shared<Image>(
        cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h), scale);
}

std::shared_ptr<Image> Image::resizable(const EdgeInsets& capInsets) const
{
    // Takes another reference to the same surface, which each Image's destructor releases. The
    // opaque rows are not carried over, so a copy with alpha reports no opaque band.
    auto copy = std::make_shared<Image>(cairo_surface_reference(m_surface), m_scale);
    copy->m_capInsets = capInsets;
    return copy;
}

bool Image::isOpaque() const { return cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24; }

std::pair<double, double> Image::opaqueBand() const
{
    if (isOpaque())
        return { 0, size().height };
    // A row short at each end: drawn scaled, the filter blends in the see-through row beside.
    int first = m_opaqueRows.first + 1, last = m_opaqueRows.second - 1;
    // With cap insets the rows stretch unevenly, so a row no longer maps to one height. An unset
    // band of {0, 0} has become 1 and -1 and ends here too.
    if (m_capInsets != EdgeInsets {} || last <= first)
        return { 0, 0 };
    // Rows {4, 100} at scale 2 shrink to 5 and 99, giving a band from 2.5 to 49.5 points.
    return { first / m_scale, last / m_scale };
}

Size Image::size() const { return { pixelWidth() / m_scale, pixelHeight() / m_scale }; }
int Image::pixelWidth() const { return cairo_image_surface_get_width(m_surface); }
int Image::pixelHeight() const { return cairo_image_surface_get_height(m_surface); }

// Without cap insets the image is painted once, stretched to `rect`. With them it is cut into a 3
// by 3 grid whose corners keep their size in points while the edges and the middle stretch.
void Image::draw(cairo_t* cr, const Rect& rect, double opacity) const
{
    Size s = size();
    if (s.width <= 0 || s.height <= 0 || rect.isEmpty())
        return;
    auto drawPart = [&](Rect src, Rect dst) {
        if (src.isEmpty() || dst.isEmpty())
            return;
        // A sub-surface with padded edges keeps the filter from pulling in
        // pixels of the neighbouring part.
        double px = src.x() * m_scale, py = src.y() * m_scale, pw = src.width() * m_scale,
               ph = src.height() * m_scale;
        cairo_surface_t* part = cairo_surface_create_for_rectangle(m_surface, px, py, pw, ph);
        cairo_save(cr);
        cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
        cairo_clip(cr);
        cairo_translate(cr, dst.x(), dst.y());
        // From here on one unit is one image pixel: a part 40 pixels wide drawn 100 units wide is
        // scaled by 2.5. The source is set afterwards so that it starts at the part's corner under
        // this transform.
        cairo_scale(cr, dst.width() / pw, dst.height() / ph);
        if (!paintableScale(cr)) {
            // The early exit must undo the save and release the part as well, or the caller would
            // keep this clip and transform.
            cairo_restore(cr);
            cairo_surface_destroy(part);
            return;
        }
        cairo_set_source_surface(cr, part, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cr, opacity);
        cairo_restore(cr);
        cairo_surface_destroy(part);
    };
    const EdgeInsets& c = m_capInsets;
    if (c == EdgeInsets {}) {
        // The whole image: no sub-surface, and no edge padding when it is not
        // scaled, which keeps Cairo on its plain-copy path.
        cairo_save(cr);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(cr);
        cairo_translate(cr, rect.x(), rect.y());
        cairo_scale(cr, rect.width() / pixelWidth(), rect.height() / pixelHeight());
        if (!paintableScale(cr)) {
            cairo_restore(cr);
            return;
        }
        cairo_set_source_surface(cr, m_surface, 0, 0);
        cairo_matrix_t device;
        cairo_get_matrix(cr, &device);
        // Read after scaling, so it includes the caller's transform: 100 pixels drawn 100 units
        // wide count as unscaled just when that transform does not scale or turn either.
        bool unscaled = device.xx == 1 && device.yy == 1 && device.xy == 0 && device.yx == 0;
        cairo_pattern_set_extend(cairo_get_source(cr), unscaled ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
        if (opacity >= 1)
            cairo_paint(cr);
        else
            cairo_paint_with_alpha(cr, opacity);
        cairo_restore(cr);
        return;
    }
    double sx[4] = { 0, c.left, s.width - c.right, s.width };
    double dx[4] = { rect.x(), rect.x() + c.left, rect.maxX() - c.right, rect.maxX() };
    double sy[4] = { 0, c.top, s.height - c.bottom, s.height };
    double dy[4] = { rect.y(), rect.y() + c.top, rect.maxY() - c.bottom, rect.maxY() };
    // Two antialiased clips sharing a line through a pixel each cover part of
    // it, and together less than all of it: a light seam. The joins between
    // pieces go to whole device pixels, so each pixel belongs to one piece.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // Under rotation or skew a join does not follow a pixel column or row, so nothing is snapped;
    // the tests for zero guard the division in `snap`.
    if (matrix.xy == 0 && matrix.yx == 0 && matrix.xx != 0 && matrix.yy != 0) {
        double pixelsX = 1, pixelsY = 1;
        cairo_surface_get_device_scale(cairo_get_group_target(cr), &pixelsX, &pixelsY);
        auto snap = [](double user, double factor, double offset) {
            // Goes to device pixels, rounds, and comes back. With factor 2 and offset 0.5, 10.3
            // becomes 21.1, then 21, and returns as 10.25.
            return (std::round((user * factor + offset)) - offset) / factor;
        };
        // Only the two inner lines move; the outer edges stay where the caller put them.
        // Neighbouring parts read the same entry, so they still meet exactly.
        for (int i = 1; i < 3; ++i) {
            dx[i] = snap(dx[i], matrix.xx * pixelsX, matrix.x0 * pixelsX);
            dy[i] = snap(dy[i], matrix.yy * pixelsY, matrix.y0 * pixelsY);
        }
    }
    // An inset of 0 gives a strip without width or height, which drawPart skips.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            drawPart({ sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j] },
                { dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j] });
}

unsigned Image::pixel(int x, int y) const
{
    // Outside the image the answer is 0, the same as for a fully see-through pixel.
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    uint32_t p = *reinterpret_cast<const uint32_t*>(data
        + static_cast<size_t>(y) * cairo_image_surface_get_stride(m_surface) + 4 * static_cast<size_t>(x));
    // The top byte of an RGB24 pixel is unused and may hold anything, so it is replaced by full
    // alpha.
    if (isOpaque())
        return 0xff000000u | (p & 0xffffff);
    unsigned a = p >> 24;
    if (a == 0)
        return 0;
    // Divides the alpha back out, rounding to nearest: 64 stored under alpha 128 gives (16320 +
    // 64) / 128 = 128. The limit of 255 keeps a channel larger than its alpha from spilling into
    // the next one.
    auto unpremultiply = [a](unsigned v) { return std::min(255u, (v * 255 + a / 2) / a); };
    return (a << 24) | (unpremultiply((p >> 16) & 0xff) << 16) | (unpremultiply((p >> 8) & 0xff) << 8)
        | unpremultiply(p & 0xff);
}

bool Image::writePng(const std::filesystem::path& path) const
{
    // Saves the pixels without the cap insets or scale; fromFile() takes a scale from the file's
    // name alone.
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace ui
