// Image decoding: PNG through libpng, the reference decoder. See ImageIo.h.
#include "kit/gl/ImageIo.h"

#include "kit/gl/Exception.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace kit {

namespace {

// What libpng reads from, and where its error message lands.
struct PngInput {
    const png_byte* data;
    size_t size;
    size_t pos;
    char message[256];
};

// libpng reports a failure here; the message is kept and control jumps back to the setjmp of the stage
// that was running.
void onPngError(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(in->message, sizeof in->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings concern ancillary chunks that libpng skips; the picture itself is whole.
void onPngWarning(png_structp, png_const_charp) {}

void onPngRead(png_structp png, png_bytep out, size_t length) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > in->size - in->pos)
        png_error(png, "the file is truncated");
    std::memcpy(out, in->data + in->pos, length);
    in->pos += length;
}

// The two stages that libpng may leave by longjmp. Neither holds an object with a destructor, and
// nothing is modified between setjmp and the jump, so the jump skips nothing C++ must clean up.
bool readPngHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Decodes into `rows` as 8-bit RGBA whatever the file holds: palettes and grey expanded, a transparent
// colour turned into alpha, 16-bit channels scaled down, opaque files given alpha 255. Gamma chunks are
// not applied: the pixels are the file's own values, as the demo's images are authored.
bool readPngPixels(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(png_get_image_width(png, info)) * 4)
        png_error(png, "unexpected pixel layout after conversion to RGBA");
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// Frees libpng's state however the decode ends.
class PngReader {
public:
    PngReader()
        : mPng(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)),
          mInfo(mPng ? png_create_info_struct(mPng) : nullptr) {}
    ~PngReader() { png_destroy_read_struct(&mPng, mInfo ? &mInfo : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png() const { return mPng; }
    png_infop info() const { return mInfo; }

private:
    png_structp mPng;
    png_infop mInfo;
};

uint32_t bigEndian32(const png_byte* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t sLargestSide = kDefaultLargestImageSide;

// Deflate packs at most 1032 bytes into one (a 258-byte match in 2 bits), so a file can hold no more pixel
// bytes than 1032 times its size. Checked on the header alone, before anything of the image's size exists.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The bytes of the pixels the header promises, without the filter byte of each row: channels from the
// colour type (grey, RGB, palette, grey + alpha, RGBA), bits from the depth. 0 for a colour type PNG
// does not know, which libpng then refuses.
uint64_t promisedPixelBytes(uint32_t width, uint32_t height, png_byte depth, png_byte colourType) {
    int channels = 0;
    switch (colourType) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return 0;
    }
    return (uint64_t(width) * height * uint64_t(channels) * depth + 7) / 8;
}

} // namespace

void setLargestImageSide(uint32_t side) {
    sLargestSide = side;
}

ImageSourceRef loadImage(const std::string& path) {
    return loadImage(loadFile(path));
}

ImageSourceRef loadImage(const DataSourceRef& source) {
    const std::string& name = source->getFilePath();
    auto refuse = [&name](const std::string& why) { throw Exception("cannot decode image \"" + name + "\": " + why); };
    const std::string& bytes = source->getBuffer();
    const auto* data = reinterpret_cast<const png_byte*>(bytes.data());

    // Signature (8 bytes), then the IHDR chunk: length (4), type (4), width (4), height (4), bit depth (1),
    // colour type (1), ...
    if (bytes.size() < 8 || png_sig_cmp(data, 0, 8) != 0)
        refuse("it is not a PNG file");
    if (bytes.size() < 26 || std::memcmp(data + 12, "IHDR", 4) != 0)
        refuse("the PNG header is missing or truncated");
    // The size is checked before anything is decoded, so a huge picture costs no memory.
    const uint32_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width > sLargestSide || height > sLargestSide)
        refuse(size + " is larger than the largest texture this driver makes (" + std::to_string(sLargestSide) + " x " +
               std::to_string(sLargestSide) + ")");
    if (uint64_t(width) * height > kMaxImagePixels)
        refuse(size + " is more than the " + std::to_string(kMaxImagePixels) + " an image may have");
    if (promisedPixelBytes(width, height, data[24], data[25]) / kMaxDeflateRatio > bytes.size())
        refuse("the header promises " + size + ", far more than the file's " + std::to_string(bytes.size()) +
               " bytes can hold");

    try {
        PngReader reader;
        if (reader.info() == nullptr)
            refuse("out of memory");
        PngInput input{data, bytes.size(), 0, {}};
        png_set_error_fn(reader.png(), &input, onPngError, onPngWarning);
        png_set_read_fn(reader.png(), &input, onPngRead);
        // Our own checks above bound the size; libpng's default limit would only say it less clearly.
        png_set_user_limits(reader.png(), PNG_UINT_31_MAX, PNG_UINT_31_MAX);
        if (!readPngHeader(reader.png(), reader.info()))
            refuse(input.message);

        // libpng decodes each row straight into its place in the one buffer that the texture uploads.
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        std::vector<uint8_t> pixels(rowBytes * height);
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; ++y)
            rows[y] = pixels.data() + y * rowBytes;
        if (!readPngPixels(reader.png(), reader.info(), rows.data()))
            refuse(input.message);
        return std::make_shared<ImageSource>(name, static_cast<int>(width), static_cast<int>(height),
                                             std::move(pixels));
    } catch (const std::bad_alloc&) {
        refuse("out of memory for " + size);
    }
    return nullptr;
}

} // namespace kit
