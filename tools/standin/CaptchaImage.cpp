/*
 * Paints a captcha onto a Cairo image surface in layers and encodes it as PNG in memory. Dots come
 * first, then curved lines, then the characters, so the text lies on top of the noise. Positions,
 * colours and tilts draw on one generator started from the caller's seed, whereas randomText asks
 * the random device.
 */
#include "tools/standin/CaptchaImage.h"

#include <cairo.h>

#include <algorithm>
#include <random>

namespace standin {

namespace {

    // Cairo may call this several times with pieces of the file, so each is appended to the string
    // passed as closure.
    cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
    {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }

} // namespace

std::string CaptchaImage::randomText()
{
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    for (int i = 0; i < 4; ++i)
        text.push_back(static_cast<char>('0' + digit(device)));
    return text;
}

std::string CaptchaImage::png(const std::string& text, std::uint32_t seed, int width, int height)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);

    cairo_set_source_rgb(cr, 0.93, 0.94, 0.90);
    cairo_paint(cr);
    for (int i = 0; i < 160; ++i) {
        cairo_set_source_rgb(cr, unit(random), unit(random), unit(random));
        cairo_rectangle(cr, unit(random) * width, unit(random) * height, 1.5, 1.5);
        cairo_fill(cr);
    }
    cairo_set_line_width(cr, 1.2);
    for (int i = 0; i < 5; ++i) {
        cairo_set_source_rgba(cr, unit(random) * 0.6, unit(random) * 0.6, unit(random) * 0.6, 0.7);
        cairo_move_to(cr, unit(random) * width, unit(random) * height);
        cairo_curve_to(cr, unit(random) * width, unit(random) * height, unit(random) * width,
            unit(random) * height, unit(random) * width, unit(random) * height);
        cairo_stroke(cr);
    }

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 26);
    // Four characters at width 120 give a step of 26, starting them near 10, 36, 62 and 88; the
    // minimum of 1 avoids dividing by zero for an empty text.
    const double step = static_cast<double>(width - 16) / std::max<std::size_t>(text.size(), 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char glyph[2] = { text[i], 0 };
        // Without the save and restore, each shift and tilt would add to those of the characters
        // before.
        cairo_save(cr);
        cairo_translate(cr, 10 + step * i + unit(random) * 6, 32 + (unit(random) - 0.5) * 8);
        cairo_rotate(cr, (unit(random) - 0.5) * 0.7);
        cairo_set_source_rgb(cr, unit(random) * 0.5, unit(random) * 0.4, 0.2 + unit(random) * 0.5);
        cairo_show_text(cr, glyph);
        cairo_restore(cr);
    }

    std::string bytes;
    cairo_destroy(cr);
    // The surface has its own reference and outlives cr. On failure, bytes already written are
    // dropped so no partial image is returned.
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    cairo_surface_destroy(surface);
    return bytes;
}

} // namespace standin
