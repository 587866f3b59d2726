// Cube-map framebuffers and the face view matrices. See FboCubeMap.h.
#include "kit/gl/FboCubeMap.h"

#include "kit/gl/Exception.h"

#include <glm/gtc/matrix_transform.hpp>

namespace kit::gl {

namespace {

void attachFirstFace(const TextureBase& tex) {
    // Attaching the +X face at level 0 gives the framebuffer a colour attachment so it can be
    // checked for completeness at construction. `bindFramebufferFace` swaps in the face actually
    // drawn.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, tex.getId(), 0);
}

} // namespace

FboCubeMapRef FboCubeMap::create(int faceWidth, int faceHeight, const Format& format) {
    // The size is validated before the texture is made. The cube map is requested with mipmaps, so
    // every bind marks it for a rebuild.
    const std::string label = format.getLabel().empty() ? "cube map fbo" : format.getLabel();
    if (faceWidth <= 0 || faceHeight <= 0)
        throw Exception("framebuffer \"" + label + "\" cannot be made " + std::to_string(faceWidth) + " x " +
                        std::to_string(faceHeight) + ": invalid size");
    TextureCubeMapRef cube =
        TextureCubeMap::create(faceWidth, faceHeight, TextureCubeMap::Format().mipmap().label(label + " colour"));
    return FboCubeMapRef(new FboCubeMap(faceWidth, faceHeight, label, cube));
}

FboCubeMap::FboCubeMap(int faceWidth, int faceHeight, const std::string& label, TextureCubeMapRef cube)
    : Fbo(faceWidth, faceHeight, label, std::move(cube), attachFirstFace) {}

void FboCubeMap::bindFramebufferFace(GLenum faceTarget, GLint level, GLenum target, GLenum attachment) {
    // Goes through `bindFramebuffer` so the mipmap flag is set. The face attachment then stays
    // until the next call, so a plain `bindFramebuffer` draws into the last face attached.
    bindFramebuffer(target);
    glFramebufferTexture2D(target, attachment, faceTarget, mColor->getId(), level);
}

glm::mat4 FboCubeMap::calcViewMatrix(GLenum faceTarget, const glm::vec3& eyePos) {
    struct Face {
        glm::vec3 direction, up;
    };
    // The cube-map convention: face images are addressed with s to the right and t downwards as seen
    // from the centre, which an upright camera renders with these up vectors.
    static const Face faces[6] = {{{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                                  {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}}};
    // The six face targets are consecutive enum values in the order +X, -X, +Y, -Y, +Z, -Z, which
    // is how the table is indexed. Anything outside that range yields the identity.
    if (faceTarget < GL_TEXTURE_CUBE_MAP_POSITIVE_X || faceTarget > GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return glm::mat4(1.0f);
    const Face& f = faces[faceTarget - GL_TEXTURE_CUBE_MAP_POSITIVE_X];
    // Example: for +Y with the eye at the origin, the camera looks at (0, 1, 0) with up +Z.
    return glm::lookAt(eyePos, eyePos + f.direction, f.up);
}

TextureCubeMapRef FboCubeMap::getTextureCubeMap() const {
    // Mip levels are rebuilt before the cube map is handed out, so a sampler sees the latest
    // faces.
    updateMipmaps();
    return std::dynamic_pointer_cast<TextureCubeMap>(mColor);
}

} // namespace kit::gl
