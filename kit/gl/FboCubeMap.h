// A framebuffer whose colour attachment is a cube map (the framework's `FboCubeMap`): six RGBA8 faces,
// mipmapped as the framework's default format has them (trilinear minification, nearest magnification,
// clamp to edge), and one 24-bit depth renderbuffer of the face size shared by all faces. Draw into a
// face with `bindFramebufferFace`; once drawn, the mip levels are rebuilt from level 0 the next time the
// cube map is bound (`bindTexture`) or fetched (`getTextureCubeMap`), not per face. `calcViewMatrix`
// gives the view for a face so that a direction from the eye samples, in the cube map, what was drawn in
// that direction.
#pragma once

#include "kit/gl/Fbo.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kit::gl {

class FboCubeMap;
using FboCubeMapRef = std::shared_ptr<FboCubeMap>;

class FboCubeMap : public Fbo {
public:
    class Format {
    public:
        // Debug label (defaults to "cube map fbo").
        Format& label(const std::string& label) {
            mLabel = label;
            return *this;
        }
        const std::string& getLabel() const { return mLabel; }

    private:
        std::string mLabel;
    };

    static FboCubeMapRef create(int faceWidth, int faceHeight, const Format& format = Format());

    // Binds the framebuffer with face `faceTarget` (GL_TEXTURE_CUBE_MAP_POSITIVE_X ...) of mip `level`
    // attached at `attachment`, so drawing goes into that face.
    void bindFramebufferFace(GLenum faceTarget, GLint level = 0, GLenum target = GL_FRAMEBUFFER,
                             GLenum attachment = GL_COLOR_ATTACHMENT0);
    // The view matrix of an eye at `eyePos` looking out through face `faceTarget`, with the face's
    // standard orientation (for +X, -X, +Z, -Z the screen's up is -Y; for +Y it is +Z, for -Y it is -Z).
    static glm::mat4 calcViewMatrix(GLenum faceTarget, const glm::vec3& eyePos);

    // The cube map, its mip levels rebuilt first if a face was drawn since the last rebuild.
    TextureCubeMapRef getTextureCubeMap() const;

private:
    FboCubeMap(int faceWidth, int faceHeight, const std::string& label, TextureCubeMapRef cube);
};

} // namespace kit::gl
