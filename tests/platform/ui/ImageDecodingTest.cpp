// Images from the network: a hostile or damaged file gives no image, never a
// crash, an out-of-bounds write or a bitmap of gigabytes.
#include "platform/ui/Image.h"

#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <vector>

using ui::Image;

namespace {

using Bytes = std::vector<unsigned char>;

// An 8 x 8 baseline JPEG of one colour, made here with libjpeg.
Bytes smallJpeg()
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[8 * 3];
    std::fill(std::begin(row), std::end(row), 120);
    for (int y = 0; y < 8; ++y) {
        JSAMPROW rows[1] = { row };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

// The same data with the frame header claiming another size.
Bytes jpegClaiming(int width, int height)
{
    Bytes bytes = smallJpeg();
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
            bytes[i + 5] = static_cast<unsigned char>(height >> 8);
            bytes[i + 6] = static_cast<unsigned char>(height);
            bytes[i + 7] = static_cast<unsigned char>(width >> 8);
            bytes[i + 8] = static_cast<unsigned char>(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

unsigned long crc32(const unsigned char* data, size_t length)
{
    unsigned long crc = 0xffffffffUL;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320UL & (0 - (crc & 1)));
    }
    return crc ^ 0xffffffffUL;
}

// A well-formed PNG header (with a right checksum) claiming a size, followed
// by the data of a 2 x 2 image.
Bytes pngClaiming(unsigned width, unsigned height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    Bytes bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<Bytes*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    auto put = [&](size_t at, unsigned long value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(bytes.data() + 12, 17)); // over "IHDR" and its 13 bytes
    return bytes;
}

} // namespace

TEST(ImageDecodingTest, oversizedImagesAreRefusedBeforeAnyBitmapIsMade)
{
    struct Case {
        int width, height;
        const char* why;
    } cases[] = {
        { 40000, 8, "wider than Cairo's limit: the surface was never checked" },
        { 8, 40000, "taller than Cairo's limit" },
        { 24000, 24000, "a bitmap over 2 GiB: rows were addressed in int" },
        { 30000, 30000, "a few hundred bytes claiming 30,000 px a side" },
        { 8193, 8, "one pixel over the side limit" },
        { 4097, 4096, "just over the decoded size limit" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Image::fromJpegData(jpegClaiming(c.width, c.height)), nullptr) << "JPEG " << c.why;
        EXPECT_EQ(Image::fromPngData(pngClaiming(c.width, c.height)), nullptr) << "PNG " << c.why;
    }
    // At the limits an image still decodes (the missing data reads as grey).
    for (auto [width, height] :
        { std::pair { Image::kMaxPixelSide, 8 }, std::pair { 8, Image::kMaxPixelSide } }) {
        auto image = Image::fromJpegData(jpegClaiming(width, height));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), width);
        EXPECT_EQ(image->pixelHeight(), height);
    }
    auto png = Image::fromPngData(pngClaiming(2, 2));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 2);
}

TEST(ImageDecodingTest, corruptJpegFailsWithoutJumpingPastDestructors)
{
    // A decodable picture whose end marker is replaced by a quantisation table
    // with an impossible index: libjpeg fails in jpeg_finish_decompress, after
    // every row was read. Under LeakSanitizer a skipped destructor is a leak.
    Bytes bytes = smallJpeg();
    ASSERT_GE(bytes.size(), 2u);
    bytes.resize(bytes.size() - 2);
    const unsigned char badTable[] = { 0xff, 0xdb, 0x00, 0x43, 0x07 };
    bytes.insert(bytes.end(), std::begin(badTable), std::end(badTable));
    bytes.resize(bytes.size() + 64, 1);
    EXPECT_EQ(Image::fromJpegData(bytes), nullptr);
    // Damage inside the header fails the same way.
    Bytes header = smallJpeg();
    header.resize(40);
    EXPECT_EQ(Image::fromJpegData(header), nullptr);
    EXPECT_TRUE(Image::fromJpegData(smallJpeg()));
}

TEST(ImageDecodingTest, picturesFromAServiceAreReadByTheirContent)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    Bytes png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<Bytes*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    ASSERT_TRUE(Image::fromData(png));
    auto jpeg = Image::fromData(smallJpeg(), 2);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size().width, 4);
    EXPECT_EQ(Image::fromData(Bytes { 'G', 'I', 'F', '8', '9', 'a', 0, 0 }), nullptr);
    EXPECT_EQ(Image::fromData({}), nullptr);
}
