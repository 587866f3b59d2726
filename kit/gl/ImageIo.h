// Decoded images (the framework's `loadImage`): PNG files of any colour type and depth, always delivered as
// 8-bit RGBA with the top row first. A missing or unreadable file, one that is not a PNG, is broken or
// truncated, or whose header gives a size larger than the largest texture the driver makes, throws
// kit::Exception naming the file; the size is checked before anything is decoded. Every demo image is a
// PNG, so no other format is read. No writing, no gamma or colour-profile conversion.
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

// Reads and decodes an image file (relative to the working directory).
ImageSourceRef loadImage(const std::string& path);
// Decodes an image from a data source.
ImageSourceRef loadImage(const DataSourceRef& source);

} // namespace kit
