// The two shader pairs in data/ compile and link through kit's GlslProg, as the demo builds them, in an
// OpenGL 3.2 core context (Mesa's llvmpipe through SDL's offscreen driver) without an OpenGL error; they
// read nothing but the framework's standard attributes and matrices (the demo sets no uniform on them),
// and the environment map, drawn through a kit batch, reflects in world space.
#include "kit/gl/Batch.h"
#include "kit/gl/Color.h"
#include "kit/gl/DataSource.h"
#include "kit/gl/Fbo.h"
#include "kit/gl/Geom.h"
#include "kit/gl/GlslProg.h"
#include "kit/gl/Texture.h"
#include "kit/gl/Wrapper.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace gl = kit::gl;

kit::DataSourceRef dataFile(const std::string& name) {
    return kit::loadFile(std::string(DATA_DIR) + "/" + name);
}

// Builds a pair as the demo does; kit throws with the driver's log when it cannot.
gl::GlslProgRef build(const std::string& vertexFile, const std::string& fragmentFile) {
    return gl::GlslProg::create(dataFile(vertexFile), dataFile(fragmentFile));
}

class ShaderFiles : public kit::test::GlTest {};

const std::set<std::string> kAttributes = {"ciPosition", "ciNormal", "ciColor", "ciTexCoord0"};
const std::set<std::string> kMatrices = {"ciModelViewProjection", "ciModelView",         "ciNormalMatrix",
                                         "ciViewMatrix",          "ciViewMatrixInverse", "ciModelMatrix"};

TEST_F(ShaderFiles, EachPairLinksAndReadsOnlyStandardInputs) {
    for (const auto& [vertex, fragment] : {std::pair{"env_map.vert", "env_map.frag"}, {"sm.vert", "sm.frag"}}) {
        SCOPED_TRACE(vertex);
        for (const char* file : {vertex, fragment})
            EXPECT_EQ(dataFile(file)->getBuffer().rfind("#version 150", 0), 0u) << file;
        gl::GlslProgRef prog;
        ASSERT_NO_THROW(prog = build(vertex, fragment));
        const GLuint program = prog->getHandle();
        GLint count = 0;
        char name[256];
        GLint size;
        GLenum type;
        glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
        for (GLint i = 0; i < count; ++i) {
            glGetActiveAttrib(program, i, sizeof(name), nullptr, &size, &type, name);
            EXPECT_TRUE(kAttributes.count(name)) << "attribute " << name;
        }
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            glGetActiveUniform(program, i, sizeof(name), nullptr, &size, &type, name);
            bool sampler = type == GL_SAMPLER_CUBE || type == GL_SAMPLER_2D;
            EXPECT_TRUE(kMatrices.count(name) || sampler) << "uniform " << name << " is never set by the demo";
        }
    }
}

// A square mirror through the origin facing along `d`: positions and normals only, like the meshes the
// demo draws with the environment map (their colour comes from the current colour).
class Mirror : public kit::geom::Source {
public:
    Mirror(const glm::vec3& d, const glm::vec3& up) : mD(d), mUp(up) {}

    void loadInto(kit::geom::MeshData& data) const override {
        const glm::vec3 right = glm::normalize(glm::cross(mUp, mD)), top = glm::cross(mD, right);
        std::vector<float> positions, normals;
        for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, -1), glm::vec2(1, 1),
                            glm::vec2(-1, 1)}) {
            const glm::vec3 p = (right * c.x + top * c.y) * 3.0f;
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {mD.x, mD.y, mD.z});
        }
        data.primitive = GL_TRIANGLES;
        data.numVertices = 6;
        data.set(kit::geom::POSITION, 3, positions);
        data.set(kit::geom::NORMAL, 3, normals);
    }

private:
    glm::vec3 mD, mUp;
};

// Six differently coloured faces; a mirror facing the camera must show the face that lies behind
// the camera in the world, wherever the camera stands. A reflection left in eye space would show
// the +Z face every time.
TEST_F(ShaderFiles, EnvironmentMapReflectsInWorldSpace) {
    const gl::GlslProgRef program = build("env_map.vert", "env_map.frag");
    const glm::vec3 faceColour[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    const gl::TextureCubeMapRef cube = gl::TextureCubeMap::create(4, 4, "faces");
    cube->bind(0);
    for (int f = 0; f < 6; ++f) {
        std::vector<unsigned char> px(4 * 4 * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            for (int c = 0; c < 3; ++c)
                px[i + c] = static_cast<unsigned char>(faceColour[f][c] * 255.0f);
            px[i + 3] = 255;
        }
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    const gl::FboRef fbo = gl::Fbo::create(32, 32);
    fbo->bindFramebuffer();
    gl::viewport(0, 0, 32, 32);
    gl::setProjectionMatrix(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f));
    gl::color(1.0f, 1.0f, 1.0f, 0.5f); // the demo's current colour for this draw

    // Camera positions in the cube map's face order (+X, -X, +Y, -Y, +Z, -Z).
    const glm::vec3 towards[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // The mirror faces the camera, which stands 5 units along d.
        const glm::vec3 d = towards[k];
        const glm::vec3 up = std::abs(d.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const gl::BatchRef mirror = gl::Batch::create(Mirror(d, up), program);
        gl::setViewMatrix(glm::lookAt(d * 5.0f, glm::vec3(0.0f), up));
        gl::clear(kit::ColorA(0, 0, 0, 0));
        mirror->draw();
        const glm::u8vec4 px = gl().readBound(32, 32).at(16, 16);

        const glm::vec3 seen(px.r, px.g, px.b);
        ASSERT_GT(glm::length(seen), 60.0f) << "the mirror is dark";
        int best = 0;
        for (int f = 1; f < 6; ++f) {
            if (glm::dot(glm::normalize(seen), glm::normalize(faceColour[f])) >
                glm::dot(glm::normalize(seen), glm::normalize(faceColour[best])))
                best = f;
        }
        EXPECT_EQ(best, k) << "saw " << int(px.r) << " " << int(px.g) << " " << int(px.b);
        EXPECT_NEAR(px.a, 128, 2) << "alpha follows the vertex colour";
    }
    gl::Fbo::unbindFramebuffer();
    cube->unbind(0);
}

} // namespace
