// Framebuffer objects (the framework's `Fbo`). The default format, the only one the demo uses: one RGBA8
// colour texture (linear filtering, clamp to edge) at GL_COLOR_ATTACHMENT0 and a 24-bit depth
// renderbuffer; no stencil, no multisampling, no mipmaps. A framebuffer that cannot be completed throws
// kit::Exception naming its status. Creating one leaves the current framebuffer binding as it was.
#pragma once

#include "kit/gl/Color.h"
#include "kit/gl/Rect.h"
#include "kit/gl/Texture.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>

#include <memory>
#include <string>

namespace kit::gl {

class Fbo;
using FboRef = std::shared_ptr<Fbo>;

class Fbo {
public:
    class Format {
    public:
        // Debug label of the framebuffer and its attachments (defaults to "fbo").
        Format& label(const std::string& label) {
            mLabel = label;
            return *this;
        }
        const std::string& getLabel() const { return mLabel; }

    private:
        std::string mLabel;
    };

    static FboRef create(int width, int height, const Format& format = Format());
    virtual ~Fbo();
    Fbo(const Fbo&) = delete;
    Fbo& operator=(const Fbo&) = delete;

    // Directs drawing (and reading, for GL_FRAMEBUFFER) to this framebuffer. A mipmapped colour texture is
    // marked as drawn, so its mip levels are rebuilt when it is next bound or fetched as a texture.
    void bindFramebuffer(GLenum target = GL_FRAMEBUFFER);
    // Binds the window's framebuffer again.
    static void unbindFramebuffer();

    // The colour texture (null for a cube-map framebuffer; see FboCubeMap).
    Texture2dRef getColorTexture() const;
    // Binds the texture of an attachment to a texture unit (its mip levels rebuilt first if it was drawn
    // since the last rebuild), or unbinds it.
    void bindTexture(int textureUnit = 0, GLenum attachment = GL_COLOR_ATTACHMENT0);
    void unbindTexture(int textureUnit = 0, GLenum attachment = GL_COLOR_ATTACHMENT0);

    // The area of this framebuffer (pixels, origin lower-left, x2 and y2 excluded) outside which its colour
    // has held nothing but its last whole clear's colour since that clear, as far as kit's draws tell: an
    // empty area when nothing was drawn since. False when kit cannot tell: before the first whole clear,
    // after a draw it could not bound (points, a primitive reaching behind the eye), a scissored clear, a
    // texture update of the colour, or with the fast paths off. Drawing around kit is not seen.
    bool getDrawnArea(Area& area) const;
    // The colour of the last whole clear (meaningful while getDrawnArea answers).
    const ColorA& getClearColor() const { return mClearColor; }
    // kit's own bookkeeping of the drawn area: a whole clear, a draw within `area`, a draw it cannot bound.
    void noteCleared(const ColorA& color);
    void noteDrawn(const Area& area);
    void noteDrawnUnknown();
    // The framebuffer made by kit that is bound for drawing now; null for the window's or one made around kit.
    static Fbo* getBoundForDrawing();
    // The framebuffer made by kit whose colour texture is `textureId`, or null.
    static Fbo* findByColorTexture(GLuint textureId);

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    glm::ivec2 getSize() const { return {mWidth, mHeight}; }
    Area getBounds() const { return Area(0, 0, mWidth, mHeight); }
    float getAspectRatio() const { return static_cast<float>(mWidth) / static_cast<float>(mHeight); }
    GLuint getId() const { return mId; }

protected:
    // Builds the framebuffer around a colour texture attached by `attach` (called with it bound).
    Fbo(int width, int height, const std::string& label, TextureBaseRef color, void (*attach)(const TextureBase&));
    // Rebuilds the colour texture's mip levels if it was drawn into since the last rebuild.
    void updateMipmaps() const;

    int mWidth, mHeight;
    mutable bool mNeedsMipmapUpdate = false;
    GLuint mId = 0, mDepth = 0;
    uint32_t mGeneration;
    TextureBaseRef mColor;
    bool mDrawnKnown = false;
    Area mDrawn;
    ColorA mClearColor;
};

} // namespace kit::gl
