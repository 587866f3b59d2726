// The two shader pairs in data/ compile and link in an OpenGL 3.2 core context (Mesa's llvmpipe
// through SDL's offscreen driver), read nothing but the framework's standard attributes and
// matrices (the demo sets no uniform on them), and the environment map reflects in world space.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readText(const std::string& name) {
    std::ifstream f(std::string(DATA_DIR) + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class ShaderFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        sWindow = SDL_CreateWindow("shaders", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(sWindow, nullptr) << SDL_GetError();
        sContext = SDL_GL_CreateContext(sWindow);
        ASSERT_NE(sContext, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        SDL_GL_DeleteContext(sContext);
        SDL_DestroyWindow(sWindow);
        SDL_Quit();
    }

    // Compiles and links a pair; fails the test with the driver's log when it cannot.
    static GLuint build(const std::string& vertexFile, const std::string& fragmentFile) {
        GLuint program = glCreateProgram();
        for (const auto& [type, file] : {std::pair{GL_VERTEX_SHADER, vertexFile}, {GL_FRAGMENT_SHADER, fragmentFile}}) {
            std::string source = readText(file);
            EXPECT_EQ(source.rfind("#version 150", 0), 0u) << file;
            GLuint shader = glCreateShader(type);
            const char* text = source.c_str();
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            char log[2048] = "";
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            EXPECT_TRUE(ok) << file << ": " << log;
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        char log[2048] = "";
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        EXPECT_TRUE(linked) << vertexFile << " + " << fragmentFile << ": " << log;
        return linked ? program : 0;
    }

    static SDL_Window* sWindow;
    static SDL_GLContext sContext;
};

SDL_Window* ShaderFiles::sWindow = nullptr;
SDL_GLContext ShaderFiles::sContext = nullptr;

const std::set<std::string> kAttributes = {"ciPosition", "ciNormal", "ciColor", "ciTexCoord0"};
const std::set<std::string> kMatrices = {"ciModelViewProjection", "ciModelView",         "ciNormalMatrix",
                                         "ciViewMatrix",          "ciViewMatrixInverse", "ciModelMatrix"};

TEST_F(ShaderFiles, EachPairLinksAndReadsOnlyStandardInputs) {
    for (const auto& [vertex, fragment] : {std::pair{"env_map.vert", "env_map.frag"}, {"sm.vert", "sm.frag"}}) {
        SCOPED_TRACE(vertex);
        GLuint program = build(vertex, fragment);
        ASSERT_NE(program, 0u);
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
        glDeleteProgram(program);
    }
}

// Six differently coloured faces; a mirror facing the camera must show the face that lies behind
// the camera in the world, wherever the camera stands. A reflection left in eye space would show
// the +Z face every time.
TEST_F(ShaderFiles, EnvironmentMapReflectsInWorldSpace) {
    GLuint program = build("env_map.vert", "env_map.frag");
    ASSERT_NE(program, 0u);
    const glm::vec3 faceColour[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    GLuint cube;
    glGenTextures(1, &cube);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int f = 0; f < 6; ++f) {
        std::vector<unsigned char> px(4 * 4 * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            for (int c = 0; c < 3; ++c) {
                px[i + c] = static_cast<unsigned char>(faceColour[f][c] * 255.0f);
            }
            px[i + 3] = 255;
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLuint fbo, colour;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, 32, 32);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);

    GLuint vao, vbo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glUseProgram(program);
    GLint position = glGetAttribLocation(program, "ciPosition");
    GLint normal = glGetAttribLocation(program, "ciNormal");
    GLint tint = glGetAttribLocation(program, "ciColor");
    ASSERT_GE(position, 0);
    ASSERT_GE(normal, 0);

    // Camera positions in the cube map's face order (+X, -X, +Y, -Y, +Z, -Z).
    const glm::vec3 towards[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // A mirror square through the origin facing the camera, which stands 5 units along d.
        glm::vec3 d = towards[k];
        glm::vec3 up = std::abs(d.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::vec3 right = glm::normalize(glm::cross(up, d)), top = glm::cross(d, right);
        std::vector<float> data;
        for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, -1), glm::vec2(1, 1),
                            glm::vec2(-1, 1)}) {
            glm::vec3 p = (right * c.x + top * c.y) * 3.0f;
            data.insert(data.end(), {p.x, p.y, p.z, d.x, d.y, d.z});
        }
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(position);
        glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(normal);
        glVertexAttribPointer(normal, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<void*>(3 * sizeof(float)));
        if (tint >= 0) {
            glVertexAttrib4f(tint, 1.0f, 1.0f, 1.0f, 0.5f); // the demo's current colour for this draw
        }

        glm::mat4 view = glm::lookAt(d * 5.0f, glm::vec3(0.0f), up);
        glm::mat4 projection = glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
        auto set4 = [&](const char* n, const glm::mat4& m) {
            glUniformMatrix4fv(glGetUniformLocation(program, n), 1, GL_FALSE, glm::value_ptr(m));
        };
        set4("ciModelViewProjection", projection * view);
        set4("ciModelView", view);
        set4("ciViewMatrix", view);
        set4("ciViewMatrixInverse", glm::inverse(view));
        set4("ciModelMatrix", glm::mat4(1.0f));
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(view)));
        glUniformMatrix3fv(glGetUniformLocation(program, "ciNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));

        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        unsigned char px[4];
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);

        glm::vec3 seen(px[0], px[1], px[2]);
        ASSERT_GT(glm::length(seen), 60.0f) << "the mirror is dark";
        int best = 0;
        for (int f = 1; f < 6; ++f) {
            if (glm::dot(glm::normalize(seen), glm::normalize(faceColour[f])) >
                glm::dot(glm::normalize(seen), glm::normalize(faceColour[best]))) {
                best = f;
            }
        }
        EXPECT_EQ(best, k) << "saw " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
        EXPECT_NEAR(px[3], 128, 2) << "alpha follows the vertex colour";
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &cube);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

} // namespace
