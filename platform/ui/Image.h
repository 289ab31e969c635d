// An immutable bitmap with a scale (pixels per point) and optional cap insets
// that keep the corners unscaled when drawn stretched. Images are shared and
// never changed after creation; resizable() makes a new one over the same pixels.
#pragma once

#include "platform/ui/Geometry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace ui {

struct Color;

class Image {
public:
    // Takes ownership of an ARGB32 (or, for an opaque image, RGB24) image surface.
    Image(cairo_surface_t* surface, double scale);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A named resource: "<name>@2x.png", "<name>.png", "<name>" (with its own
    // extension) or "<name>.jpg", searched in the resource folders in order.
    static std::shared_ptr<Image> named(const std::string& name);
    // Decodes named resources on worker threads before they are first asked
    // for (the pictures of the first screen, while the app starts): named()
    // takes one decoded, waits for one under way, or decodes one not begun.
    static void decodeAhead(const std::vector<std::string>& names);
    // Decoded images are at most this many pixels a side and this many bytes
    // as a bitmap; a larger (or damaged) one gives no image.
    static constexpr int kMaxPixelSide = 8192;
    static constexpr long long kMaxDecodedBytes = 64ll * 1024 * 1024;

    // PNG or JPEG by content; the scale is read from an "@2x"/"@3x" suffix.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    static std::shared_ptr<Image> fromPngData(const std::vector<unsigned char>& data, double scale = 1);
    static std::shared_ptr<Image> fromJpegData(const std::vector<unsigned char>& data, double scale = 1);
    // PNG or JPEG by content; nothing for anything else. Pictures from a
    // service come this way: it may send either.
    static std::shared_ptr<Image> fromData(const std::vector<unsigned char>& data, double scale = 1);
    // An image of one colour, drawn at scale 1.
    static std::shared_ptr<Image> filled(const Color& color, Size size);
    // Blank image of a size in points at a scale, for drawing into; an opaque
    // one has no alpha and starts black.
    static std::shared_ptr<Image> blank(Size size, double scale, bool opaque = false);

    // Folders searched by named(); by default "resources/images" of the checkout
    // (found upwards from the running program) or $READER_RESOURCES/images.
    static void addResourceFolder(const std::filesystem::path& folder);
    static std::vector<std::filesystem::path> resourceFolders();
    static void clearNamedCache();

    std::shared_ptr<Image> resizable(const EdgeInsets& capInsets) const;

    Size size() const; // in points
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return m_scale; }
    // No alpha: every pixel is opaque, and drawing it is a plain copy.
    bool isOpaque() const;
    // The band of whole rows, top to bottom in points, that hides what is
    // under it: all of an opaque image, the rows between a decoded PNG's
    // see-through top and bottom edges, or nothing ({0, 0}).
    std::pair<double, double> opaqueBand() const;
    const EdgeInsets& capInsets() const { return m_capInsets; }
    cairo_surface_t* surface() const { return m_surface; }

    // Draws into `rect`, stretching the middle and keeping the cap insets.
    void draw(cairo_t* cr, const Rect& rect, double opacity = 1) const;
    // Pixel colour as 0xAARRGGBB (not premultiplied) at a pixel position.
    unsigned pixel(int x, int y) const;
    [[nodiscard]] bool writePng(const std::filesystem::path& path) const;

private:
    cairo_surface_t* m_surface;
    double m_scale;
    EdgeInsets m_capInsets;
    std::pair<int, int> m_opaqueRows { 0, 0 }; // pixel rows [first, last)
};

} // namespace ui
