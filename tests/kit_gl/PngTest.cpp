// PNG decoding through kit::loadImage: every colour type and depth a PNG may hold arrives as 8-bit RGBA,
// top row first; anything that is not a whole, sound PNG of a size the driver can make a texture of is
// refused naming the file, its size checked before any decoding. Fixtures are written with libpng.
#include "kit/gl/gl.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TempFile.h"

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using kit::test::GlTest;
using kit::test::messageOf;
using kit::test::TempFile;
namespace gl = kit::gl;

namespace {

// What a fixture PNG holds: rows of raw samples as the colour type and depth lay them out.
struct PngPicture {
    int width, height, colorType, bitDepth;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette = {};
    std::vector<uint8_t> paletteAlpha = {};
    const png_color_16* transparentColour = nullptr;
    bool interlaced = false;
};

void appendTo(png_structp png, png_bytep data, size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Encodes `picture`; with `headerOnly` just the signature and the header chunk.
std::string encode(const PngPicture& picture, bool headerOnly = false) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendTo, nullptr);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (!picture.paletteAlpha.empty() || picture.transparentColour)
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()),
                     picture.transparentColour);
    png_write_info(png, info);
    if (!headerOnly) {
        std::vector<png_bytep> rows;
        for (const auto& row : picture.rows)
            rows.push_back(const_cast<png_bytep>(row.data()));
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

using Rgba = std::vector<uint8_t>;

// The decoded pixels of a fixture file.
Rgba decode(const std::string& file, const std::string& bytes) {
    TempFile png(file, bytes);
    return kit::loadImage(png.path())->getPixels();
}

const png_color_16 kTransparentGrey = {0, 0, 0, 0, 0x80}, kTransparentGreen = {0, 0, 0xff, 0, 0};

} // namespace

TEST(PngTest, EveryColourTypeAndDepthArrivesAsRgba8TopRowFirst) {
    struct Case {
        const char* name;
        PngPicture picture;
        Rgba expected; // 2 x 2 pixels, row 0 first
    };
    const Case cases[] = {
        {"grey 8",
         {2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 128}, {255, 7}}},
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 7, 7, 7, 255}},
        {"grey 1",
         {2, 2, PNG_COLOR_TYPE_GRAY, 1, {{0x40}, {0x80}}},
         {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        // 16-bit samples scale to 8 bits: 0x8080 is 128, 0x0101 is 1.
        {"grey 16",
         {2, 2, PNG_COLOR_TYPE_GRAY, 16, {{0x00, 0x00, 0xff, 0xff}, {0x80, 0x80, 0x01, 0x01}}},
         {0, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 255, 1, 1, 1, 255}},
        {"grey 8 with a transparent grey",
         {2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0x80, 0x81}, {0x80, 0}}, {}, {}, &kTransparentGrey},
         {128, 128, 128, 0, 129, 129, 129, 255, 128, 128, 128, 0, 0, 0, 0, 255}},
        {"grey and alpha 8",
         {2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 20, 30, 40}, {50, 60, 70, 80}}},
         {10, 10, 10, 20, 30, 30, 30, 40, 50, 50, 50, 60, 70, 70, 70, 80}},
        {"rgb 8 with a transparent colour",
         {2, 2, PNG_COLOR_TYPE_RGB, 8, {{0, 255, 0, 1, 2, 3}, {4, 5, 6, 0, 255, 0}}, {}, {}, &kTransparentGreen},
         {0, 255, 0, 0, 1, 2, 3, 255, 4, 5, 6, 255, 0, 255, 0, 0}},
        {"rgba 16",
         {2,
          2,
          PNG_COLOR_TYPE_RGBA,
          16,
          {{0xff, 0xff, 0, 0, 0x80, 0x80, 0xff, 0xff, 1, 1, 2, 2, 3, 3, 4, 4},
           {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}},
         {255, 0, 128, 255, 1, 2, 3, 4, 0, 0, 0, 0, 255, 255, 255, 255}},
        {"palette 4 with alpha for its first entry",
         {2, 2, PNG_COLOR_TYPE_PALETTE, 4, {{0x01}, {0x10}}, {{9, 8, 7}, {200, 100, 50}}, {17}},
         {9, 8, 7, 17, 200, 100, 50, 255, 200, 100, 50, 255, 9, 8, 7, 17}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode("colour_type.png", encode(c.picture)), c.expected) << c.name;
}

TEST(PngTest, InterlacedImagesArriveWhole) {
    // 9 x 7 is enough for every Adam7 pass to hold pixels and for the last rows and columns to be partial.
    PngPicture picture{9, 7, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, nullptr, true};
    Rgba expected;
    for (int y = 0; y < picture.height; ++y) {
        picture.rows.emplace_back();
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t rgb[3] = {uint8_t(x * 20), uint8_t(y * 30), uint8_t(x * y)};
            picture.rows.back().insert(picture.rows.back().end(), rgb, rgb + 3);
            expected.insert(expected.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
    }
    EXPECT_EQ(decode("interlaced.png", encode(picture)), expected);
}

TEST(PngTest, AnythingButAWholeSoundPngIsRefusedNamingTheFile) {
    const PngPicture picture{2, 2, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}};
    const std::string good = encode(picture);
    // The pixel data's chunk: its length (4 bytes, big-endian) before its type, its CRC after the data.
    const size_t idat = good.find("IDAT");
    const size_t idatLength = (uint8_t(good[idat - 2]) << 8) | uint8_t(good[idat - 1]);
    std::string badData = good, badCrc = good;
    badData[idat + 6] ^= 0x55;
    badCrc[idat + 4 + idatLength] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
        const char* mentions;
    };
    const Case cases[] = {
        {"empty", "", "it is not a PNG file"},
        {"text", "plain text", "it is not a PNG file"},
        // Formats other decoders take (and once crashed or hung on) are simply not PNGs.
        {"16-bit PGM", std::string("P5\n2 2\n65535\n") + std::string(8, '\xff'), "it is not a PNG file"},
        {"Radiance HDR", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x02\x02", "it is not a PNG file"},
        {"JPEG", "\xff\xd8\xff\xe0\x00\x10JFIF\x00", "it is not a PNG file"},
        {"signature only", good.substr(0, 8), "the PNG header is missing or truncated"},
        {"cut in the header", good.substr(0, 28), "truncated"},
        {"cut in the pixel data", good.substr(0, idat + 10), "truncated"},
        {"cut before its end chunk", good.substr(0, good.size() - 12), "truncated"},
        {"damaged pixel data", badData, "IDAT: "},
        {"damaged checksum", badCrc, "IDAT: CRC error"},
        // Refused from the header alone, before anything of the image's size is allocated.
        {"over the pixel budget", encode({4096, 4097, PNG_COLOR_TYPE_GRAY, 1, {}}, true),
         "4096 x 4097 pixels is more than the 16777216 an image may have"},
        {"header promising more than the file holds", encode({4096, 4096, PNG_COLOR_TYPE_RGBA, 8, {}}, true),
         "the header promises 4096 x 4096 pixels, far more than the file's 33 bytes can hold"},
    };
    for (const Case& c : cases) {
        TempFile png("refused.png", c.bytes);
        const std::string what = messageOf([&] { kit::loadImage(png.path()); });
        EXPECT_NE(what.find("cannot decode image \"refused.png\": "), std::string::npos) << c.name << ": " << what;
        EXPECT_NE(what.find(c.mentions), std::string::npos) << c.name << ": " << what;
    }
}

// A sound image within every limit, decoded where memory runs out: the failure names the file. In a child
// process whose address space ends a little above what it already uses. Not under AddressSanitizer, which
// reserves far more address space than any limit left to the decoder.
TEST(PngTest, RunningOutOfMemoryWhileDecodingNamesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs an unlimited address space";
#endif
    const PngPicture black{4096, 4096, PNG_COLOR_TYPE_RGBA, 8,
                           std::vector<std::vector<uint8_t>>(4096, std::vector<uint8_t>(4096 * 4))};
    TempFile png("no_room.png", encode(black));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (32u << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        const std::string what = messageOf([&] { kit::loadImage(png.path()); });
        _exit(what == "cannot decode image \"no_room.png\": out of memory for 4096 x 4096 pixels" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's failure did not name the file";
}

// Without a context (an image decoded before any window), today's largest texture side bounds the size.
TEST(PngTest, WithoutAContextSidesAbove16384AreRefusedFromTheHeader) {
    const PngPicture wide{16385, 1, PNG_COLOR_TYPE_GRAY, 8, {std::vector<uint8_t>(16385)}};
    TempFile png("too_wide.png", encode(wide));
    const std::string what = messageOf([&] { kit::loadImage(png.path()); });
    EXPECT_EQ(what, "cannot decode image \"too_wide.png\": 16385 x 1 pixels is larger than the largest texture this "
                    "driver makes (16384 x 16384)");
}

class PngGlTest : public GlTest {};

// With a context the driver's own limit counts. A header claiming a huge image is refused at once: a picture
// of 100000 x 100000 pixels would need 40 GB once decoded.
TEST_F(PngGlTest, ImagesLargerThanTheDriversLargestTextureAreRefusedBeforeDecoding) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    const std::string limit = "(" + std::to_string(largest) + " x " + std::to_string(largest) + ")";
    const PngPicture tall{1, largest + 1, PNG_COLOR_TYPE_GRAY, 8,
                          std::vector<std::vector<uint8_t>>(static_cast<size_t>(largest) + 1, {0})};
    const PngPicture huge{100000, 100000, PNG_COLOR_TYPE_RGBA, 8, {}};
    const PngPicture fits{largest, 1, PNG_COLOR_TYPE_GRAY, 8, {std::vector<uint8_t>(static_cast<size_t>(largest))}};
    TempFile tallPng("tall.png", encode(tall)), hugePng("huge.png", encode(huge, true)),
        fitsPng("fits.png", encode(fits));
    EXPECT_EQ(messageOf([&] { gl::Texture2d::create(kit::loadImage(tallPng.path())); }),
              "cannot decode image \"tall.png\": 1 x " + std::to_string(largest + 1) +
                  " pixels is larger than the largest texture this driver makes " + limit);
    EXPECT_EQ(messageOf([&] { gl::Texture2d::create(kit::loadImage(hugePng.path())); }),
              "cannot decode image \"huge.png\": 100000 x 100000 pixels is larger than the largest texture this "
              "driver makes " +
                  limit);
    EXPECT_EQ(gl::Texture2d::create(kit::loadImage(fitsPng.path()))->getWidth(), largest);
    // Textures made from raw pixels are held to the same limit.
    EXPECT_EQ(messageOf([&] { gl::Texture2d::create(largest + 1, 1, gl::Texture2d::Format().label("raw")); }),
              "texture \"raw\": " + std::to_string(largest + 1) +
                  " x 1 pixels is larger than the largest texture this driver makes " + limit);
}
