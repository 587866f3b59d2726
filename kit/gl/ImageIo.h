// Decoded images (the framework's `loadImage`): PNG files of any colour type and depth, always delivered as
// 8-bit RGBA with the top row first. A missing or unreadable file, one that is not a PNG, is broken or
// truncated, whose header gives a side larger than the largest texture the driver makes or more pixels than
// kMaxImagePixels, or promises more pixel data than the file can hold, throws kit::Exception naming the file;
// the header is checked before anything of the image's size is allocated, and running out of memory while
// decoding names the file too. Every demo image is a PNG, so no other format is read. No writing, no gamma
// or colour-profile conversion.
#pragma once

#include "kit/gl/DataSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class ImageSource;
using ImageSourceRef = std::shared_ptr<ImageSource>;

class ImageSource {
public:
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    // RGBA8 pixels, row after row from the top.
    const std::vector<uint8_t>& getPixels() const { return mPixels; }
    // Where the image came from (for labels and messages).
    const std::string& getName() const { return mName; }

    ImageSource(std::string name, int width, int height, std::vector<uint8_t> pixels)
        : mName(std::move(name)), mWidth(width), mHeight(height), mPixels(std::move(pixels)) {}

private:
    std::string mName;
    int mWidth, mHeight;
    std::vector<uint8_t> mPixels;
};

// The most pixels an image may have: 4096 x 4096, 64 MiB once decoded (the demo's images are far smaller).
constexpr uint64_t kMaxImagePixels = 4096ull * 4096ull;
// The side below which a texture of the image can be made; images with a longer side are refused from the
// header. kit's OpenGL context passes its driver's limit in when it starts, and 16384 (what today's drivers
// take) when it ends: images may be decoded before any window exists.
constexpr uint32_t kDefaultLargestImageSide = 16384;
void setLargestImageSide(uint32_t side);

// Reads and decodes an image file (relative to the working directory).
ImageSourceRef loadImage(const std::string& path);
// Decodes an image from a data source.
ImageSourceRef loadImage(const DataSourceRef& source);

} // namespace kit
