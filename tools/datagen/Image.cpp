// PNG output through stb_image_write with a fixed compression level, so the bytes are the same
// on every run.
#include "tools/datagen/Image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

CImage::CImage(int width, int height)
    : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height, glm::vec4(0.0f)) {}

glm::vec4 CImage::unpremultiply(const glm::vec4& p) {
    if (p.a <= 0.0f) {
        return glm::vec4(0.0f);
    }
    return glm::vec4(glm::vec3(p) / p.a, p.a);
}

glm::vec4 CImage::over(const glm::vec4& top, const glm::vec4& bottom) {
    glm::vec4 t = premultiply(top);
    glm::vec4 b = premultiply(bottom);
    return unpremultiply(t + b * (1.0f - t.a));
}

static unsigned char toByte(float v) {
    float c = std::min(std::max(v, 0.0f), 1.0f);
    return static_cast<unsigned char>(std::lround(c * 255.0f));
}

void CImage::savePng(const std::string& path, bool withAlpha) const {
    int channels = withAlpha ? 4 : 3;
    std::vector<unsigned char> bytes(static_cast<size_t>(mWidth) * mHeight * channels);
    size_t k = 0;
    for (const glm::vec4& p : mPixels) {
        // Fully transparent pixels carry no colour: zero them so the file does not depend on it.
        bool clear = withAlpha && toByte(p.a) == 0;
        for (int c = 0; c < channels; ++c) {
            bytes[k++] = clear ? 0 : toByte(p[c]);
        }
    }
    stbi_write_png_compression_level = 9;
    if (!stbi_write_png(path.c_str(), mWidth, mHeight, channels, bytes.data(), mWidth * channels)) {
        throw std::runtime_error("cannot write " + path);
    }
}
