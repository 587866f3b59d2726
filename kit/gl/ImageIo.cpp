// Image decoding: PNG through libpng, the reference decoder. See ImageIo.h.
#include "kit/gl/ImageIo.h"

#include "kit/gl/Exception.h"
#include "kit/gl/Texture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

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

} // namespace

ImageSourceRef loadImage(const std::string& path) {
    return loadImage(loadFile(path));
}

ImageSourceRef loadImage(const DataSourceRef& source) {
    const std::string& name = source->getFilePath();
    auto refuse = [&name](const std::string& why) { throw Exception("cannot decode image \"" + name + "\": " + why); };
    const std::string& bytes = source->getBuffer();
    const auto* data = reinterpret_cast<const png_byte*>(bytes.data());

    // Signature (8 bytes), then the IHDR chunk: length (4), type (4), width (4), height (4), ...
    if (bytes.size() < 8 || png_sig_cmp(data, 0, 8) != 0)
        refuse("it is not a PNG file");
    if (bytes.size() < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
        refuse("the PNG header is missing or truncated");
    // The size is checked before anything is decoded, so a huge picture costs no memory.
    const uint32_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
    const std::string tooLarge = gl::detail::sizeBeyondLargestTexture(width, height);
    if (!tooLarge.empty())
        refuse(tooLarge);

    PngReader reader;
    if (reader.info() == nullptr)
        refuse("out of memory");
    PngInput input{data, bytes.size(), 0, {}};
    png_set_error_fn(reader.png(), &input, onPngError, onPngWarning);
    png_set_read_fn(reader.png(), &input, onPngRead);
    // Our own check above bounds the size; libpng's default limit would only say it less clearly.
    png_set_user_limits(reader.png(), PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    if (!readPngHeader(reader.png(), reader.info()))
        refuse(input.message);

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> pixels(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels.data() + y * rowBytes;
    if (!readPngPixels(reader.png(), reader.info(), rows.data()))
        refuse(input.message);
    return std::make_shared<ImageSource>(name, static_cast<int>(width), static_cast<int>(height), std::move(pixels));
}

} // namespace kit
