// RGBA image in linear floats with straight (not premultiplied) alpha, written as 8-bit PNG.
// Only what the generators need: pixel access, "over" compositing and a deterministic PNG file.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

class CImage {
public:
    CImage(int width, int height);

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    glm::vec4& at(int x, int y) { return mPixels[static_cast<size_t>(y) * mWidth + x]; }
    const glm::vec4& at(int x, int y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

    // Fills every pixel: colour(x + 0.5, y + 0.5) in pixel units, y down, averaged over
    // samples x samples points per pixel.
    template <typename F> void shade(int samples, F colour) {
        float inv = 1.0f / static_cast<float>(samples);
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                glm::vec4 sum(0.0f);
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) * inv;
                        float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) * inv;
                        sum += premultiply(colour(px, py));
                    }
                }
                at(x, y) = unpremultiply(sum * (inv * inv));
            }
        }
    }

    // Writes an 8-bit RGBA PNG (or RGB when withAlpha is false); throws std::runtime_error on failure.
    void savePng(const std::string& path, bool withAlpha) const;

    static glm::vec4 premultiply(const glm::vec4& c) { return glm::vec4(glm::vec3(c) * c.a, c.a); }
    static glm::vec4 unpremultiply(const glm::vec4& p);
    // Porter-Duff "over" of straight-alpha colours.
    static glm::vec4 over(const glm::vec4& top, const glm::vec4& bottom);

private:
    int mWidth;
    int mHeight;
    std::vector<glm::vec4> mPixels;
};
