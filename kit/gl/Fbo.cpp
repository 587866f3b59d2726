// Framebuffer objects with a colour texture and a depth renderbuffer. See Fbo.h.
#include "kit/gl/Fbo.h"

#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"
#include "kit/gl/Exception.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace kit::gl {

namespace {

// Known completeness statuses become their enum names for the exception message. Any other value
// is printed in hex, so 0x1234 becomes "status 0x1234".
std::string statusName(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED:
        return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "status 0x%04x", status);
        return hex;
    }
    }
}

// Every framebuffer kit made, by name, to find the one a draw goes to.
std::unordered_map<GLuint, Fbo*>& registry() {
    // A function-local static, built on first use. It maps OpenGL framebuffer names to the objects
    // that own them.
    static std::unordered_map<GLuint, Fbo*> fbos;
    return fbos;
}

// Attaches level 0 of the texture to colour attachment 0 of whatever GL_FRAMEBUFFER is bound.
// Handing it to the constructor as a function lets FboCubeMap attach a face instead.
void attachTexture2d(const TextureBase& tex) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.getId(), 0);
}

} // namespace

FboRef Fbo::create(int width, int height, const Format& format) {
    const std::string label = format.getLabel().empty() ? "fbo" : format.getLabel();
    // The size is checked before any texture or framebuffer exists, so a bad size throws without
    // creating OpenGL objects.
    if (width <= 0 || height <= 0)
        throw Exception("framebuffer \"" + label + "\" cannot be made " + std::to_string(width) + " x " +
                        std::to_string(height) + ": invalid size");
    TextureBaseRef color = Texture2d::create(width, height, Texture2d::Format().label(label + " colour"));
    return FboRef(new Fbo(width, height, label, color, attachTexture2d));
}

Fbo::Fbo(int width, int height, const std::string& label, TextureBaseRef color, void (*attach)(const TextureBase&))
    : mWidth(width), mHeight(height), mGeneration(detail::liveGeneration()), mColor(std::move(color)) {
    Context* ctx = context();
    // The push before binding and the pop before the status test restore the caller's binding on
    // both the success and the failure path.
    ctx->pushFramebuffer(GL_FRAMEBUFFER);
    glGenFramebuffers(1, &mId);
    glBindFramebuffer(GL_FRAMEBUFFER, mId);
    attach(*mColor);

    glGenRenderbuffers(1, &mDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
    // The depth storage gets the same size as the colour texture. Attachments of different sizes
    // would limit the usable area.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
    detail::objectLabel(GL_FRAMEBUFFER, mId, label.c_str());
    detail::objectLabel(GL_RENDERBUFFER, mDepth, (label + " depth").c_str());

    // The status is read while this framebuffer is still bound, before the pop.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    ctx->popFramebuffer(GL_FRAMEBUFFER);
    // The destructor does not run for a constructor that throws, so both OpenGL names are deleted
    // here. The colour texture is released when the already-built `mColor` member is destroyed.
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &mId);
        glDeleteRenderbuffers(1, &mDepth);
        throw Exception("framebuffer \"" + label + "\" (" + std::to_string(width) + " x " + std::to_string(height) +
                        ") is incomplete: " + statusName(status));
    }
    // Registration happens only after completion, so the registry never holds a framebuffer that
    // threw.
    registry()[mId] = this;
}

Fbo::~Fbo() {
    const auto it = registry().find(mId);
    // The entry is removed only while it still points at this object, so another framebuffer
    // registered under the same name keeps its entry.
    if (it != registry().end() && it->second == this)
        registry().erase(it);
    // The registry entry is always dropped. The OpenGL deletes are skipped when `detail::isLive`
    // rejects the generation recorded at construction.
    if (!detail::isLive(mGeneration))
        return;
    glDeleteFramebuffers(1, &mId);
    glDeleteRenderbuffers(1, &mDepth);
}

void Fbo::bindFramebuffer(GLenum target) {
    glBindFramebuffer(target, mId);
    // Binding counts as drawing: a mipmapped colour texture is flagged for a rebuild whatever is
    // drawn afterwards.
    mNeedsMipmapUpdate = mColor->hasMipmapping();
}

void Fbo::updateMipmaps() const {
    // The flag is mutable, so const callers such as `getTextureCubeMap` can trigger the rebuild.
    if (!mNeedsMipmapUpdate)
        return;
    mColor->generateMipmaps();
    mNeedsMipmapUpdate = false;
}

void Fbo::unbindFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Texture2dRef Fbo::getColorTexture() const {
    // The cast yields null when the colour texture is not a Texture2d, as in a cube-map
    // framebuffer.
    return std::dynamic_pointer_cast<Texture2d>(mColor);
}

void Fbo::bindTexture(int textureUnit, GLenum attachment) {
    // Only colour attachment 0 is handled; any other attachment is silently ignored. The unit is
    // narrowed to uint8_t.
    if (attachment != GL_COLOR_ATTACHMENT0)
        return;
    updateMipmaps();
    mColor->bind(static_cast<uint8_t>(textureUnit));
}

void Fbo::unbindTexture(int textureUnit, GLenum attachment) {
    if (attachment == GL_COLOR_ATTACHMENT0)
        mColor->unbind(static_cast<uint8_t>(textureUnit));
}

bool Fbo::getDrawnArea(Area& area) const {
    // Answers only while the area is known and the fast paths are on. A known but empty area still
    // returns true.
    if (!mDrawnKnown || !fastPaths())
        return false;
    area = mDrawn;
    return true;
}

void Fbo::noteCleared(const ColorA& color) {
    mDrawnKnown = true;
    // The area is reset to a default Area. `noteDrawn` replaces that outright instead of merging
    // with it.
    mDrawn = Area();
    mClearColor = color;
}

void Fbo::noteDrawn(const Area& area) {
    // Draws are ignored while the area is unknown, so nothing counts until the next whole clear.
    // Empty or inverted areas are ignored too.
    if (!mDrawnKnown || area.x1 >= area.x2 || area.y1 >= area.y2)
        return;
    // Kept within the framebuffer: nothing outside it is ever drawn.
    const Area a(std::max(area.x1, 0), std::max(area.y1, 0), std::min(area.x2, mWidth), std::min(area.y2, mHeight));
    if (a.x1 >= a.x2 || a.y1 >= a.y2)
        return;
    // An empty current area is replaced rather than merged; merging with it would pull the box
    // toward its stale corner.
    if (mDrawn.x1 >= mDrawn.x2 || mDrawn.y1 >= mDrawn.y2)
        mDrawn = a;
    else
        mDrawn = Area(std::min(mDrawn.x1, a.x1), std::min(mDrawn.y1, a.y1), std::max(mDrawn.x2, a.x2),
                      std::max(mDrawn.y2, a.y2));
}

void Fbo::noteDrawnUnknown() {
    // Stays unknown until the next `noteCleared`.
    mDrawnKnown = false;
}

Fbo* Fbo::getBoundForDrawing() {
    GLint binding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding);
    // Binding 0 is the window's framebuffer, which has no Fbo.
    if (binding == 0)
        return nullptr;
    const auto it = registry().find(static_cast<GLuint>(binding));
    // Also returns null for a registered framebuffer whose generation `detail::isLive` rejects.
    return it != registry().end() && detail::isLive(it->second->mGeneration) ? it->second : nullptr;
}

Fbo* Fbo::findByColorTexture(GLuint textureId) {
    // A linear scan over every registered framebuffer, returning the first live match.
    for (const auto& entry : registry())
        if (entry.second->mColor->getId() == textureId && detail::isLive(entry.second->mGeneration))
            return entry.second;
    return nullptr;
}

} // namespace kit::gl
