// Converts an opaque PNG of the app's artwork to a baseline JPEG: large opaque
// pictures (the shelf's back wall) decode several times faster as JPEG.
// Usage: png_to_jpeg IN.png OUT.jpg [QUALITY]
#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

// Works one row at a time, so no RGB copy of the whole picture is made here. Exits with 2 for
// missing arguments and 1 when a file cannot be opened.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN.png OUT.jpg [QUALITY]\n", argv[0]);
        return 2;
    }
    // Text that is not a number becomes 0, which libjpeg raises to 1; values above 100 are lowered
    // to 100.
    const int quality = argc > 3 ? std::atoi(argv[3]) : 92;
    cairo_surface_t* png = cairo_image_surface_create_from_png(argv[1]);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: not a PNG\n", argv[1]);
        return 1;
    }
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(png);
    const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* pixels = cairo_image_surface_get_data(png);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // Must be set before jpeg_create_compress, which may already report errors. This handler ends
    // the process on a fatal error, so the calls below return no status to check.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; quality and coding options come
    // after, or they would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        // Cairo keeps native-endian 0xAARRGGBB words; transparent parts go onto white.
        const auto* in = reinterpret_cast<const unsigned*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            unsigned p = in[x], a = p >> 24;
            for (int c = 0; c < 3; ++c) {
                unsigned v = (p >> (16 - 8 * c)) & 0xff; // premultiplied
                // Adds the white that shows through. Half-transparent red 0x80800000 has a = 128,
                // so red is 128 + 127 = 255 and green 0 + 127 = 127. A premultiplied v is at most
                // a, so the sum stays within 255.
                row[3 * x + c] = static_cast<unsigned char>(v + (255 - a));
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still buffered, so it must come before fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
    cairo_surface_destroy(png);
    return 0;
}
