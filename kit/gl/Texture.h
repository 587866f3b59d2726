// Textures (the framework's `Texture2d` and, for the cube-map framebuffer, `TextureCubeMap`) and the
// helpers that draw a 2-D texture. Defaults as the framework documents them: internal format GL_RGBA8,
// clamp to edge, no mipmaps; a 2-D texture filters linearly, a cube map takes the nearest texel unless
// it is mipmapped (see TextureCubeMap::Format). Orientation as in the framework: an image is stored bottom
// row first unless `loadTopDown` is set, so drawn with `draw(texture, rect)` under the window matrices it
// appears upright either way; a top-down texture has its top row at t = 0, as point sprites sample it
// (gl_PointCoord has its origin at the upper-left). Raw pixel data is stored as given (first row at t = 0).
// No compressed formats, no mipmapped 2-D textures, no multisampling.
#pragma once

#include "kit/gl/GlslProg.h"
#include "kit/gl/ImageIo.h"
#include "kit/gl/Rect.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace kit::gl {

class TextureBase;
class Texture2d;
class TextureCubeMap;
using TextureBaseRef = std::shared_ptr<TextureBase>;
using Texture2dRef = std::shared_ptr<Texture2d>;
using TextureRef = Texture2dRef;
using TextureCubeMapRef = std::shared_ptr<TextureCubeMap>;

class TextureBase {
public:
    virtual ~TextureBase();
    TextureBase(const TextureBase&) = delete;
    TextureBase& operator=(const TextureBase&) = delete;

    // Binds the texture to a texture unit (0 by default); unit 0 stays the active unit afterwards.
    void bind(uint8_t textureUnit = 0) const;
    // Unbinds this texture's target on that unit.
    void unbind(uint8_t textureUnit = 0) const;

    GLuint getId() const { return mId; }
    GLenum getTarget() const { return mTarget; }
    // True when the texture has a chain of mip levels below level 0.
    bool hasMipmapping() const { return mMipmapping; }
    // Rebuilds every mip level from level 0 (glGenerateMipmap); unit 0's binding is put back.
    virtual void generateMipmaps() const;

protected:
    TextureBase(GLenum target, const std::string& label);

    GLenum mTarget;
    GLuint mId = 0;
    uint32_t mGeneration;
    bool mMipmapping = false;
};

class Texture2d : public TextureBase {
public:
    class Format {
    public:
        Format() : mTopDown(false) {}
        // Store images top row first (t = 0 at the image's top) instead of the default bottom row first.
        Format& loadTopDown(bool topDown = true) {
            mTopDown = topDown;
            return *this;
        }
        // Debug label (defaults to the image's file name).
        Format& label(const std::string& label) {
            mLabel = label;
            return *this;
        }
        bool isTopDown() const { return mTopDown; }
        const std::string& getLabel() const { return mLabel; }

    private:
        bool mTopDown;
        std::string mLabel;
    };

    // An empty RGBA8 texture (contents undefined).
    static Texture2dRef create(int width, int height, const Format& format = Format());
    // From raw pixels of `dataFormat` (GL_RGBA, ...) and GL_UNSIGNED_BYTE, first row at t = 0.
    static Texture2dRef create(const void* data, GLenum dataFormat, int width, int height,
                               const Format& format = Format());
    // From a decoded image, oriented by `format.loadTopDown`.
    static Texture2dRef create(const ImageSourceRef& image, const Format& format = Format());

    // Replaces a region of a mip level from raw pixels (the demo replaces level 0 whole).
    void update(const void* data, GLenum dataFormat, GLenum dataType, int mipLevel, int width, int height,
                const glm::ivec2& offset = glm::ivec2(0));

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    glm::ivec2 getSize() const { return {mWidth, mHeight}; }
    Area getBounds() const { return Area(0, 0, mWidth, mHeight); }
    bool isTopDown() const { return mTopDown; }

private:
    Texture2d(int width, int height, const Format& format, const std::string& label);

    int mWidth, mHeight;
    bool mTopDown;
};

class TextureCubeMap : public TextureBase {
public:
    class Format {
    public:
        Format() : mMipmapping(false) {}
        // Adds the full chain of mip levels, minified trilinearly (GL_LINEAR_MIPMAP_LINEAR); magnification
        // stays with the nearest texel. Level 0 alone, nearest both ways, without it (the default).
        Format& mipmap(bool enable = true) {
            mMipmapping = enable;
            return *this;
        }
        // Debug label (defaults to "cube map").
        Format& label(const std::string& label) {
            mLabel = label;
            return *this;
        }
        bool hasMipmapping() const { return mMipmapping; }
        GLenum getMinFilter() const { return mMipmapping ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST; }
        GLenum getMagFilter() const { return GL_NEAREST; }
        const std::string& getLabel() const { return mLabel; }

    private:
        bool mMipmapping;
        std::string mLabel;
    };

    // Six empty RGBA8 faces (every mip level, when mipmapped), clamp to edge.
    static TextureCubeMapRef create(int faceWidth, int faceHeight, const Format& format = Format());
    static TextureCubeMapRef create(int faceWidth, int faceHeight, const std::string& label);

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }

    // Rebuilds every mip level from level 0, each texel the mean of the 2 x 2 texels above it, as
    // glGenerateMipmap does; one layered pass per level draws all six faces. The OpenGL state it touches
    // (framebuffers, viewport, program, blending, depth test, unit 0, the texture's own parameters) is put
    // back afterwards.
    void generateMipmaps() const override;

private:
    TextureCubeMap(int width, int height, const std::string& label);

    int mWidth, mHeight;
};

namespace detail {
// Builds the program of TextureCubeMap::generateMipmaps (used by Context's cache).
GlslProgRef buildCubeMipmapProgram();
} // namespace detail

// Draws the whole texture at its own size with its upper-left corner at `offset`, tinted by the current
// colour, with the stock texture program bound for the call.
void draw(const Texture2dRef& texture, const glm::vec2& offset = glm::vec2(0.0f));
// Draws the whole texture stretched into `rect`, tinted by the current colour.
void draw(const Texture2dRef& texture, const Rectf& rect);

} // namespace kit::gl
