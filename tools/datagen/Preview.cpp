// datagen_preview: renders the data files as the demo shows them, for review by eye. Writes PNG
// pictures into a folder (default /tmp/datagen-preview): the logo part at orders 0, 1 and 3, the
// hall from the orbiting camera and closer to the pedestal, and a sheet of the sprites.
// It imitates the demo's drawing (cameras, colours, blending, fog, glow composite) closely
// enough to judge the data; it is not the demo's renderer and shares no code with it.
// Usage: datagen_preview [data folder] [output folder]
#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using glm::mat3;
using glm::mat4;
using glm::vec2;
using glm::vec3;
using glm::vec4;

constexpr int kW = 1280, kH = 720;
std::string gData = "data";
std::string gOut = "/tmp/datagen-preview";

// ---- GL helpers -----------------------------------------------------------------------------

GLuint compile(GLenum type, const std::string& src, const std::string& name) {
    // Compiles one shader stage. On failure it throws with the caller's name for the stage and the
    // driver's log, so main's catch can report which program and stage broke. The log is cut to
    // the 4096-byte buffer.
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096];
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        throw std::runtime_error(name + ": " + log);
    }
    return s;
}

// Reads the whole file into a string and throws if it cannot be opened. It is used only for the
// env_map shader pair, which is read from the data folder rather than embedded.
std::string readText(const std::string& path) {
    std::ifstream f(path);
    if (!f) {
        throw std::runtime_error("cannot read " + path);
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A linked GL program. Attribute slots 0 to 4 and output slot 0 are fixed here. makeMesh fills
// slots 0 to 2, drawMesh sets slot 3 as a constant colour, and makeSprites fills 0, 3 and 4. Any
// shader, including the env_map one read from disk, must use these names to receive data.
struct Program {
    GLuint id = 0;
    // The default-constructed id of 0 lets Assets hold Programs before the context has built them;
    // main assigns each one later.
    Program() = default;
    Program(const std::string& vs, const std::string& fs, const std::string& name) {
        id = glCreateProgram();
        glAttachShader(id, compile(GL_VERTEX_SHADER, vs, name + " vertex"));
        glAttachShader(id, compile(GL_FRAGMENT_SHADER, fs, name + " fragment"));
        // Attribute and output bindings only take effect at link time, so they must precede
        // glLinkProgram. A name the shader does not declare is ignored.
        glBindAttribLocation(id, 0, "ciPosition");
        glBindAttribLocation(id, 1, "ciNormal");
        glBindAttribLocation(id, 2, "ciTexCoord0");
        glBindAttribLocation(id, 3, "ciColor");
        glBindAttribLocation(id, 4, "vSize");
        glBindFragDataLocation(id, 0, "oColor");
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[4096];
            glGetProgramInfoLog(id, sizeof(log), nullptr, log);
            throw std::runtime_error(name + " link: " + log);
        }
    }
    // Looked up on every call. A uniform the program lacks gives location -1, and GL ignores
    // uniform calls at -1. This is why Matrices::apply can set every standard matrix on every
    // program.
    GLint loc(const char* n) const { return glGetUniformLocation(id, n); }
    // The set overloads write to whichever program is current, so callers must glUseProgram first.
    // Matrices::apply does this, and hallScene does it before its fog uniforms.
    void set(const char* n, const mat4& m) const { glUniformMatrix4fv(loc(n), 1, GL_FALSE, glm::value_ptr(m)); }
    void set(const char* n, const mat3& m) const { glUniformMatrix3fv(loc(n), 1, GL_FALSE, glm::value_ptr(m)); }
    void set(const char* n, const vec4& v) const { glUniform4fv(loc(n), 1, glm::value_ptr(v)); }
    void set(const char* n, const vec3& v) const { glUniform3fv(loc(n), 1, glm::value_ptr(v)); }
    void set(const char* n, int v) const { glUniform1i(loc(n), v); }
};

// The framework's matrices for one draw, as its standard uniforms.
struct Matrices {
    // The identity defaults let 2D draws set only proj and model; the view stays identity.
    mat4 model{1.0f}, view{1.0f}, proj{1.0f};
    // Makes p current before uploading, so later set calls after apply land on p. The normal
    // matrix is the inverse transpose of the model-view's 3x3 part. Normals then stay
    // perpendicular under non-uniform scales such as the pillars' (5, 40, 5) or the flattened
    // emblem rings.
    void apply(const Program& p) const {
        glUseProgram(p.id);
        mat4 mv = view * model;
        p.set("ciModelViewProjection", proj * mv);
        p.set("ciModelView", mv);
        p.set("ciNormalMatrix", glm::transpose(glm::inverse(mat3(mv))));
        p.set("ciViewMatrix", view);
        p.set("ciViewMatrixInverse", glm::inverse(view));
        p.set("ciModelMatrix", model);
    }
};

// count is a vertex count for glDrawArrays, not a triangle count; mode is GL_POINTS for sprites
// and otherwise triangles.
struct Mesh {
    GLuint vao = 0;
    GLsizei count = 0;
    GLenum mode = GL_TRIANGLES;
    GLuint sizeBuffer = 0, posBuffer = 0, colBuffer = 0;
};

// Interleaved position, normal, texcoord; colour comes from the current colour (attribute 3).
Mesh makeMesh(const std::vector<float>& data) {
    // Each vertex is 8 floats: position at byte 0, normal at 12 and texcoord at 24, with a stride
    // of 32 bytes. Slot 3 gets no array, so drawMesh's glVertexAttrib4fv supplies one colour for
    // the whole draw.
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    GLuint vbo;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STATIC_DRAW);
    GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    // A trailing partial vertex is dropped by the integer division. For example, the cube's 6
    // faces times 6 vertices give 288 floats and a count of 36.
    m.count = static_cast<GLsizei>(data.size() / 8);
    return m;
}

// Binds the vao before setting the colour and drawing. The colour is a constant for generic
// attribute 3, which every vertex of the draw then reads.
void drawMesh(const Mesh& m, const vec4& colour) {
    glBindVertexArray(m.vao);
    glVertexAttrib4fv(3, glm::value_ptr(colour));
    glDrawArrays(m.mode, 0, m.count);
}

// Flattens the OBJ into an unindexed triangle list. For each face index it copies the position,
// normal and texcoord it points to. Every face vertex is therefore expected to carry all three
// indices, and faces are drawn as triangles.
Mesh loadObj(const std::string& path) {
    tinyobj::ObjReader reader;
    // A parse failure throws with the file path and tinyobj's error text.
    if (!reader.ParseFromFile(path)) {
        throw std::runtime_error(path + ": " + reader.Error());
    }
    const tinyobj::attrib_t& a = reader.GetAttrib();
    std::vector<float> data;
    for (const tinyobj::shape_t& s : reader.GetShapes()) {
        for (const tinyobj::index_t& i : s.mesh.indices) {
            for (int k = 0; k < 3; ++k)
                data.push_back(a.vertices[3 * i.vertex_index + k]);
            for (int k = 0; k < 3; ++k)
                data.push_back(a.normals[3 * i.normal_index + k]);
            for (int k = 0; k < 2; ++k)
                data.push_back(a.texcoords[2 * i.texcoord_index + k]);
        }
    }
    return makeMesh(data);
}

// Appends two triangles, 0-1-2 and 0-2-3, which share n. Corner texcoords come from t0 at p0 and
// t2 at p2, with the mixed pairs at p1 and p3. For example, makeRect's t0 (0, 1) and t2 (1, 0)
// give p1 (1, 1) and p3 (0, 0).
void quad(std::vector<float>& d, vec3 p0, vec3 p1, vec3 p2, vec3 p3, vec3 n, vec2 t0, vec2 t2) {
    vec3 ps[4] = {p0, p1, p2, p3};
    vec2 ts[4] = {t0, {t2.x, t0.y}, t2, {t0.x, t2.y}};
    for (int k : {0, 1, 2, 0, 2, 3}) {
        d.insert(d.end(), {ps[k].x, ps[k].y, ps[k].z, n.x, n.y, n.z, ts[k].x, ts[k].y});
    }
}

// The framework's default cube: unit size, centred, each face textured 0..1.
Mesh makeCube() {
    // Each face's u and v are the two axes after n in cyclic order, and u is flipped on negative
    // faces. cross(u, v) then equals n on all six faces, so every face winds counter-clockwise
    // seen from outside. For example, on -x, u = -y and v = z, and -y cross z gives -x.
    std::vector<float> d;
    for (int axis = 0; axis < 3; ++axis) {
        for (float s : {1.0f, -1.0f}) {
            vec3 n(0.0f);
            n[axis] = s;
            vec3 u(0.0f), v(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            v[(axis + 2) % 3] = 1.0f;
            if (s < 0)
                u = -u;
            // The face centre sits half a unit along n with corners at plus or minus 0.5, so the
            // cube spans -0.5 to 0.5 on each axis.
            vec3 c = n * 0.5f;
            quad(d, c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f, c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f,
                 n, {0, 0}, {1, 1});
        }
    }
    return makeMesh(d);
}

// A rectangle in the xy plane from (x0, y0) to (x1, y1); texture (0, 1) at (x0, y0) like the
// framework's rectangle source.
Mesh makeRect(float x0, float y0, float x1, float y1) {
    // With windowOrtho's y-down pixels, the rectangle's top edge (y0) samples t = 1. That is the
    // image's top row for textures loaded bottom-row-first.
    std::vector<float> d;
    quad(d, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {0, 0, 1}, {0, 1}, {1, 0});
    return makeMesh(d);
}

// w and h are in pixels. logoScene uses them to centre the logo and to fit the title.
struct Texture {
    GLuint id = 0;
    int w = 0, h = 0;
};

// Makes RGBA8 storage with linear filtering and a single level. The non-mipmap minification filter
// keeps the texture complete without mipmaps. A null rgba only allocates storage, which makeFbo
// relies on.
Texture makeTexture(int w, int h, const void* rgba, GLenum wrap = GL_CLAMP_TO_EDGE) {
    Texture t{0, w, h};
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// Not top-down (the default): the image's bottom row lands at t = 0.
Texture loadTexture(const std::string& name, bool topDown = false) {
    // stb's flip setting is global and persists between loads, so it is set on every call. With
    // topDown the first file row lands at t = 0, matching gl_PointCoord's default upper-left
    // origin used by the sprite shader.
    stbi_set_flip_vertically_on_load(topDown ? 0 : 1);
    int w, h, n;
    // Every file is expanded to 4 channels whatever n reports, so makeTexture can always upload
    // RGBA.
    unsigned char* px = stbi_load((gData + "/" + name).c_str(), &w, &h, &n, 4);
    if (!px) {
        throw std::runtime_error("cannot load " + name);
    }
    Texture t = makeTexture(w, h, px);
    stbi_image_free(px);
    return t;
}

// A colour texture plus a depth renderbuffer. The colour texture can be sampled later, as
// hallScene does with scene and glowLayer.
struct Fbo {
    GLuint fbo = 0;
    Texture colour;
};

// Leaves the new framebuffer bound, so callers bind their target explicitly before drawing.
Fbo makeFbo(int w, int h) {
    Fbo f;
    f.colour = makeTexture(w, h, nullptr);
    glGenFramebuffers(1, &f.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.colour.id, 0);
    GLuint depth;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return f;
}

// Reads exactly kW by kH pixels, so f must be at least that size. Alpha is forced to 255 because
// blending and the glow layer's transparent clear leave partial alpha, which would otherwise save
// as holes in the PNG.
void savePicture(const Fbo& f, const std::string& name) {
    glBindFramebuffer(GL_FRAMEBUFFER, f.fbo);
    std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 3; i < px.size(); i += 4)
        px[i] = 255;
    // glReadPixels returns the bottom row first, so the write is flipped to produce a top-down
    // PNG.
    stbi_flip_vertically_on_write(1);
    std::string path = gOut + "/" + name;
    stbi_write_png(path.c_str(), kW, kH, 4, px.data(), kW * 4);
    std::printf("wrote %s\n", path.c_str());
}

// ---- Programs imitating the framework's stock shaders and the demo's embedded ones ----------

const char* kTexVs = R"(#version 150
uniform mat4 ciModelViewProjection;
in vec4 ciPosition; in vec2 ciTexCoord0; in vec4 ciColor;
out vec2 vUv; out vec4 vColor;
void main() { vUv = ciTexCoord0; vColor = ciColor; gl_Position = ciModelViewProjection * ciPosition; })";
// Texture times vertex colour. drawImage passes its colour through attribute 3 as a tint and
// alpha.
const char* kTexFs = R"(#version 150
uniform sampler2D uTex0; in vec2 vUv; in vec4 vColor; out vec4 oColor;
void main() { oColor = texture(uTex0, vUv) * vColor; })";

// Stock textured Lambert: light along the view axis in eye space.
const char* kLambertVs = R"(#version 150
uniform mat4 ciModelViewProjection; uniform mat3 ciNormalMatrix;
in vec4 ciPosition; in vec3 ciNormal; in vec2 ciTexCoord0; in vec4 ciColor;
out vec3 vNormal; out vec2 vUv; out vec4 vColor;
void main() { vNormal = ciNormalMatrix * ciNormal; vUv = ciTexCoord0; vColor = ciColor;
  gl_Position = ciModelViewProjection * ciPosition; })";
// The light shines along eye-space +z, toward the viewer, so faces turned away are clamped to
// black. Only RGB is scaled by l, so alpha stays texture alpha times colour alpha.
const char* kLambertFs = R"(#version 150
uniform sampler2D uTex0; in vec3 vNormal; in vec2 vUv; in vec4 vColor; out vec4 oColor;
void main() { float l = max(dot(normalize(vNormal), vec3(0, 0, 1)), 0.0);
  oColor = texture(uTex0, vUv) * vColor * vec4(vec3(l), 1.0); })";

// When lighting is 1 it gives per-vertex diffuse from LightPos in eye space; hallScene sets
// LightPos to zero, which puts the light at the camera. mVertex carries the clip-space position on
// to the fragment stage.
const char* kFogVs = R"(#version 150
uniform mat4 ciModelViewProjection; uniform mat4 ciModelView;
uniform int lighting; uniform vec3 LightPos; uniform vec3 LightColor;
in vec4 ciPosition; in vec4 ciColor; in vec3 ciNormal; in vec2 ciTexCoord0;
out VertexData { vec4 mVertex; vec4 mColor; vec2 mTexCoord; } VertexOut;
void main() {
  gl_Position = ciModelViewProjection * ciPosition;
  VertexOut.mVertex = gl_Position; VertexOut.mTexCoord = ciTexCoord0;
  if (lighting == 1) {
    vec3 p = (ciModelView * ciPosition).xyz;
    vec3 n = normalize((ciModelView * vec4(ciNormal, 0)).xyz);
    float diff = max(dot(n, normalize(LightPos - p)), 0.0);
    VertexOut.mColor = vec4(diff * LightColor, 1) * ciColor;
  } else VertexOut.mColor = ciColor;
})";
// The fog factor ramps linearly from 0 at a distance of 150 to 1 at 210, where d is measured from
// CameraEye to the interpolated mVertex. For example, d = 180 gives 1 - 30/60 = 0.5. The mix also
// blends alpha toward FogColor's alpha.
const char* kFogFs = R"(#version 150
uniform int addTex; uniform vec4 CameraEye; uniform vec4 FogColor; uniform sampler2D tex;
in VertexData { vec4 mVertex; vec4 mColor; vec2 mTexCoord; } VertexIn;
out vec4 oColor;
void main() {
  float d = distance(CameraEye, VertexIn.mVertex);
  float f = d >= 210.0 ? 1.0 : (d <= 150.0 ? 0.0 : 1.0 - (210.0 - d) / 60.0);
  vec4 base = addTex == 1 ? VertexIn.mColor * texture(tex, VertexIn.mTexCoord) : VertexIn.mColor;
  oColor = mix(base, FogColor, f);
})";

// Point size comes from attribute 4 per vertex. It only takes effect because main enables
// GL_PROGRAM_POINT_SIZE.
const char* kSpriteVs = R"(#version 150
uniform mat4 ciModelViewProjection; in vec4 ciPosition; in vec4 ciColor; in float vSize; out vec4 color;
void main() { gl_Position = ciModelViewProjection * ciPosition; gl_PointSize = vSize; color = ciColor; })";
const char* kSpriteFs = R"(#version 150
uniform sampler2D uTexture; in vec4 color; out vec4 oColor;
void main() { oColor = color * texture(uTexture, gl_PointCoord); })";

// Passes the texcoord through. The blur is done entirely in the fragment stage.
const char* kBlurVs = R"(#version 150
uniform mat4 ciModelViewProjection; in vec4 ciPosition; in vec2 ciTexCoord0; out vec2 vUv;
void main() { vUv = ciTexCoord0; gl_Position = ciModelViewProjection * ciPosition; })";
// Cross-shaped blur: 11 horizontal and 11 vertical taps, spaced 1/200 of the texture apart. The
// weights sum to 0.3 for the doubled centre plus 4 times 0.375 for the rest, 1.8 in all. A flat
// area is therefore brightened 1.8 times, alpha included, before output clamping.
const char* kBlurFs = R"(#version 150
uniform sampler2D tex; in vec2 vUv; out vec4 oColor;
void main() {
  float w[6] = float[](0.15, 0.125, 0.1, 0.075, 0.05, 0.025);
  vec4 sum = vec4(0.0);
  for (int k = -5; k <= 5; ++k) {
    sum += texture(tex, vUv + vec2(float(k) / 200.0, 0.0)) * w[abs(k)];
    sum += texture(tex, vUv + vec2(0.0, float(k) / 200.0)) * w[abs(k)];
  }
  oColor = sum;
})";

// The mesh plus copies of the inputs that built it.
struct Sprites {
    Mesh mesh;
    std::vector<vec4> pos, col;
    std::vector<float> size;
};

// Each attribute gets its own tightly packed buffer, in slots 0, 3 and 4 to match Program's
// bindings. The draw count comes from pos alone, so col and size must hold at least as many
// entries.
Sprites makeSprites(const std::vector<vec4>& pos, const std::vector<vec4>& col, const std::vector<float>& size) {
    Sprites s{{}, pos, col, size};
    s.mesh.mode = GL_POINTS;
    s.mesh.count = static_cast<GLsizei>(pos.size());
    glGenVertexArrays(1, &s.mesh.vao);
    glBindVertexArray(s.mesh.vao);
    auto buffer = [](GLuint index, int comps, const void* data, size_t bytes) {
        GLuint b;
        glGenBuffers(1, &b);
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, bytes, data, GL_STATIC_DRAW);
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
    };
    buffer(0, 4, pos.data(), pos.size() * sizeof(vec4));
    buffer(3, 4, col.data(), col.size() * sizeof(vec4));
    buffer(4, 1, size.data(), size.size() * sizeof(float));
    return s;
}

// The run-time generator the demo's layouts use.
unsigned gRandState = 1;
// A linear congruential step modulo 2^32, via unsigned wrap-around. It returns bits 16 to 30, so
// results lie in 0 to 32767.
int crand() {
    gRandState = gRandState * 214013u + 2531011u;
    return static_cast<int>((gRandState >> 16) & 0x7FFF);
}
// Divides by 32768, so hi is never reached. The largest result is lo + (hi - lo) times
// 32767/32768.
float frand(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(crand()) / 32768.0f;
}

// Every GL object the scenes use, built once in main. Only noiseB is replaced, once per logo shot.
struct Assets {
    Program tex, lambert, fog, sprite, blur, env;
    Mesh emblem, pedestal, cube, floorRect, unitQuad;
    Texture rainbow, logo, title, sprite0, sprite1, particle, pedestalTex, hex, noiseA, noiseB, floorTex, pillarTex;
    GLuint cubeMap = 0;
};

// Calls crand once per pixel across 256 by 256 pixels, so the pattern depends on gRandState at
// call time. The shell variant gives grey levels 31 to 157 with the given alpha. The other gives
// 16 to 127 with blue raised 1.5 times, to at most 190, and opaque alpha.
Texture noiseTexture(bool shell, float alpha) {
    std::vector<unsigned char> px(256 * 256 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        int a = shell ? crand() % 127 + 31 : crand() % 112 + 16;
        px[i] = px[i + 1] = static_cast<unsigned char>(a);
        px[i + 2] = static_cast<unsigned char>(shell ? a : static_cast<int>(a * 1.5f));
        px[i + 3] = static_cast<unsigned char>(shell ? alpha : 255.0f);
    }
    return makeTexture(256, 256, px.data());
}

// Stand-ins for the textures the demo draws every frame: concentric squares on the floor, the
// pillar's rails and lamp.
Texture floorTexture() {
    // m is the Chebyshev distance from the centre, so equal values form squares. d is the distance
    // to the nearest multiple of 16. For example, m = 33.5 gives d = 1.5, a mid-blue line. The
    // square at m = 72 plus or minus 2 is white.
    std::vector<unsigned char> px(512 * 512 * 4);
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            float m = std::fmax(std::fabs(x - 255.5f), std::fabs(y - 255.5f));
            float d = std::fabs(std::fmod(m, 16.0f) - 0.0f);
            d = std::fmin(d, 16.0f - d);
            vec3 c(0.1f, 0.1f, 0.2f);
            if (d < 2.0f)
                c = vec3(0.15f, 0.25f, 0.75f);
            if (d < 1.0f)
                c = vec3(0.5f, 0.5f, 1.0f);
            if (std::fabs(m - 72.0f) < 2.0f)
                c = vec3(1.0f);
            unsigned char* p = &px[(static_cast<size_t>(y) * 512 + x) * 4];
            p[0] = static_cast<unsigned char>(c.r * 255);
            p[1] = static_cast<unsigned char>(c.g * 255);
            p[2] = static_cast<unsigned char>(c.b * 255);
            p[3] = 255;
        }
    }
    return makeTexture(512, 512, px.data());
}

Texture pillarTexture() {
    std::vector<unsigned char> px(64 * 256 * 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 64; ++x) {
            vec3 c(0.2f, 0.2f, 0.3f);
            if (std::abs(x - 32) < 4 && y > 16 && y < 240)
                c = vec3(0.5f, 0.5f, 1.0f);
            if (std::abs(y - 16) < 4 || std::abs(y - 240) < 4)
                c = vec3(0.5f, 0.5f, 1.0f);
            if ((std::abs(x - 8) < 2 || std::abs(x - 56) < 2) && y > 32 && y < 224)
                c = vec3(0.25f, 1.0f, 0.5f);
            float r = std::hypot(x - 32.0f, y - 136.0f);
            c += vec3(0.8f, 0.8f, 1.0f) * std::exp(-r * r / 200.0f);
            unsigned char* p = &px[(static_cast<size_t>(y) * 64 + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<unsigned char>(std::fmin(c[k], 1.0f) * 255);
            p[3] = 255;
        }
    }
    return makeTexture(64, 256, px.data());
}

// A stand-in for the hall's cube map as seen from (0, 10, 0): fog-blue surroundings, the floor's
// squares below, twelve lit pillars and the red bars on the horizon.
GLuint hallCubeMap() {
    // Each face's pixel centres map to a direction by the cube-map face conventions. Each
    // direction is classified as floor grid, ceiling grid, pillar or red bar, and one face at a
    // time is uploaded from a reused buffer.
    const int n = 256;
    GLuint id;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_CUBE_MAP, id);
    std::vector<unsigned char> px(static_cast<size_t>(n) * n * 4);
    for (int face = 0; face < 6; ++face) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // s and t are the pixel centres in -1 to 1. For example, x = 0 gives s = -1 +
                // 1/256.
                float s = 2.0f * (x + 0.5f) / n - 1.0f, t = 2.0f * (y + 0.5f) / n - 1.0f;
                vec3 d;
                switch (face) {
                case 0:
                    d = vec3(1, -t, -s);
                    break;
                case 1:
                    d = vec3(-1, -t, s);
                    break;
                case 2:
                    d = vec3(s, 1, t);
                    break;
                case 3:
                    d = vec3(s, -1, -t);
                    break;
                case 4:
                    d = vec3(s, -t, 1);
                    break;
                default:
                    d = vec3(-s, -t, -1);
                    break;
                }
                // Normalising makes d.y the sine of the elevation, so plus or minus 0.05 is a
                // narrow horizon band with neither floor nor ceiling.
                d = glm::normalize(d);
                vec3 c(0.0125f, 0.025f, 0.1f);
                if (d.y < -0.05f) {
                    // Scales the ray until it has dropped 19.5 units, so p is where it meets the
                    // floor plane. Doubling m before the period of 16 puts grid lines every 8
                    // plane units.
                    vec2 p = vec2(d.x, d.z) * (19.5f / -d.y);
                    float m = std::fmax(std::fabs(p.x), std::fabs(p.y)) * 2.0f;
                    float g = std::fabs(std::fmod(m, 16.0f));
                    g = std::fmin(g, 16.0f - g);
                    c = g < 2.0f ? vec3(0.4f, 0.45f, 1.0f) : vec3(0.1f, 0.1f, 0.2f);
                } else if (d.y > 0.05f) {
                    vec2 p = vec2(d.x, d.z) * (20.0f / d.y);
                    float m = std::fmax(std::fabs(p.x), std::fabs(p.y)) * 2.0f;
                    float g = std::fmod(m, 16.0f);
                    g = std::fmin(g, 16.0f - g);
                    c = g < 2.0f ? vec3(0.3f, 0.35f, 0.8f) : vec3(0.08f, 0.08f, 0.16f);
                }
                float angle = std::atan2(d.x, d.z);
                // Distance, in radians, to the nearest multiple of 30 degrees, giving twelve
                // pillar directions around the horizon.
                float pillar = std::fabs(std::remainder(angle, 0.5235988f));
                // The elevation's tangent, so the pillar limits of -0.12 and 0.25 are slopes
                // rather than angles.
                float elev = d.y / std::sqrt(d.x * d.x + d.z * d.z);
                if (pillar < 0.035f && elev > -0.12f && elev < 0.25f)
                    c = vec3(0.3f, 0.5f, 1.0f);
                // Offset by 15 degrees so the bars fall between the pillars. Each bar is drawn at
                // two heights, slope 0 and slope 0.0625.
                float bar = std::fabs(std::remainder(angle - 0.2617994f, 0.5235988f));
                if (bar < 0.15f && (std::fabs(elev) < 0.006f || std::fabs(elev - 0.0625f) < 0.006f))
                    c = vec3(1.0f, 0.0f, 0.0f);
                unsigned char* p = &px[(static_cast<size_t>(y) * n + x) * 4];
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>(std::fmin(c[k], 1.0f) * 255);
                p[3] = 255;
            }
        }
        // The face index is added to POSITIVE_X, relying on GL's +X, -X, +Y, -Y, +Z, -Z order,
        // which matches the switch cases above.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Pixel coordinates with y down: (0, 0) is the top-left and (kW, kH) the bottom-right.
mat4 windowOrtho() {
    return glm::ortho(0.0f, float(kW), float(kH), 0.0f, -1.0f, 1.0f);
}

// Draws a texture into a window rectangle (pixels, y down), right way up.
void drawImage(const Assets& a, const Texture& t, float x0, float y0, float x1, float y1, const vec4& colour) {
    // Scales the unit quad onto the pixel rectangle; view stays identity. It binds to whatever
    // texture unit is active, always unit 0 here, and leaves the tex program current.
    Matrices m;
    m.proj = windowOrtho();
    m.model = glm::translate(mat4(1.0f), vec3(x0, y0, 0.0f)) * glm::scale(mat4(1.0f), vec3(x1 - x0, y1 - y0, 1.0f));
    m.apply(a.tex);
    a.tex.set("uTex0", 0);
    glBindTexture(GL_TEXTURE_2D, t.id);
    drawMesh(a.unitQuad, colour);
}

// ---- Scenes -----------------------------------------------------------------------------------

void logoScene(Assets& a, int order, float meshZ, float shellAlpha, float frame) {
    // Draws into the default framebuffer of the hidden window; main blits the result out
    // afterwards. order selects the layers: the logo below order 2 (dimmed to 0.3 at order 1), the
    // spinning emblem with its shell from order 1, and the title only at order 1. The sprite bands
    // appear at every order.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // With depth off, the noise background and the 2D layers simply paint over one another in call
    // order.
    drawImage(a, a.noiseA, 0, 0, kW, kH, vec4(1));
    if (order < 2) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Integer division centres the logo, rounding down when the leftover is odd.
        float x = static_cast<float>((kW - a.logo.w) / 2), y = static_cast<float>((kH - a.logo.h) / 2);
        drawImage(a, a.logo, x, y, x + a.logo.w, y + a.logo.h, vec4(order == 0 ? 1.0f : 0.3f));
    }
    // Sprite bands.
    glEnable(GL_BLEND);
    // Additive blending, so overlapping sprites brighten instead of covering each other.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    for (int band = 0; band < 2; ++band) {
        std::vector<vec4> pos, col;
        std::vector<float> size;
        for (int i = 0; i < 100; ++i) {
            // x covers the window width, and the second band is shifted 64 pixels left.
            float x = static_cast<float>(crand() % kW - band * 64);
            // Band 0 spans kH/6 plus or minus 32 (120, give or take 32), and band 1 spans kH -
            // kH/6 (600, give or take 32).
            float y = static_cast<float>((band == 0 ? kH / 6 : kH - kH / 6) - 32 + crand() % 64);
            // Grey from 64/256 to 254/256, so no sprite is fully dark.
            float g = static_cast<float>(crand() % 191 + 64) / 256.0f;
            pos.push_back(vec4(x, y, 0, 1));
            col.push_back(vec4(g, g, g, order == 0 ? 0.8f : 1.0f));
            size.push_back(frand(21.0f, 40.0f));
        }
        Sprites s = makeSprites(pos, col, size);
        Matrices m;
        m.proj = windowOrtho();
        m.apply(a.sprite);
        a.sprite.set("uTexture", 0);
        glBindTexture(GL_TEXTURE_2D, band == 0 ? a.sprite0.id : a.sprite1.id);
        glBindVertexArray(s.mesh.vao);
        glDrawArrays(GL_POINTS, 0, s.mesh.count);
    }
    glDisable(GL_BLEND);
    if (order >= 1) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        Matrices m;
        m.proj = glm::perspective(glm::radians(60.0f), float(kW) / float(kH), 0.1f, 1000.0f);
        // The frame drives the angle at half a degree per frame, converted to radians. For
        // example, frame 600 gives 300 degrees.
        float angle = frame * 0.5f * 0.017453292f;
        m.model = glm::translate(mat4(1.0f), vec3(0, 0, meshZ)) * glm::rotate(mat4(1.0f), angle, vec3(1, 0, 0)) *
                  glm::rotate(mat4(1.0f), angle, vec3(0, 1, 0)) * glm::rotate(mat4(1.0f), angle, vec3(0, 0, 1));
        // The opaque rainbow emblem at scale 2 writes depth first. The noise shell at 2.02 then
        // blends over it, sitting just outside so it passes the depth test.
        Matrices inner = m;
        inner.model = m.model * glm::scale(mat4(1.0f), vec3(2.0f));
        inner.apply(a.lambert);
        glBindTexture(GL_TEXTURE_2D, a.rainbow.id);
        drawMesh(a.emblem, vec4(1));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Matrices shell = m;
        shell.model = m.model * glm::scale(mat4(1.0f), vec3(2.02f));
        shell.apply(a.lambert);
        glBindTexture(GL_TEXTURE_2D, a.noiseB.id);
        drawMesh(a.emblem, vec4(1, 1, 1, shellAlpha));
        if (order == 1) {
            // Uniform fit: the smaller of the two ratios keeps the title's aspect and fills the
            // window in one direction.
            float scale = std::fmin(float(kW) / a.title.w, float(kH) / a.title.h);
            float w = a.title.w * scale, h = a.title.h * scale;
            drawImage(a, a.title, (kW - w) / 2, (kH - h) / 2, (kW + w) / 2, (kH + h) / 2, vec4(1));
        }
        glDisable(GL_BLEND);
    }
}

// Three passes: the hall into scene, the spinning emblem into glowLayer, then a composite of both
// into window. Each pass binds its own target, and the shared camera cam serves the first two.
void hallScene(Assets& a, const Fbo& scene, const Fbo& glowLayer, const Fbo& window, vec3 eye, vec3 target,
               float spin) {
    Matrices cam;
    cam.proj = glm::perspective(glm::radians(60.0f), float(kW) / float(kH), 0.1f, 1000.0f);
    cam.view = glm::lookAt(eye, target, vec3(0, 1, 0));
    // Set once before any fog draw. Uniform values stay with the program, so the later apply calls
    // that re-select fog keep them.
    glUseProgram(a.fog.id);
    a.fog.set("CameraEye", vec4(eye, 1));
    a.fog.set("FogColor", vec4(0.0125f, 0.025f, 0.1f, 1));
    a.fog.set("LightPos", vec3(0));
    a.fog.set("LightColor", vec3(1));
    a.fog.set("tex", 0);

    glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
    glViewport(0, 0, kW, kH);
    glClearColor(0.0125f, 0.025f, 0.1f, 1);
    glDepthMask(GL_TRUE); // before the clear: the last composite left depth writes off
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    auto fogDraw = [&](const Mesh& mesh, const mat4& model, const vec4& colour, int addTex, int lighting) {
        Matrices m = cam;
        m.model = model;
        m.apply(a.fog);
        a.fog.set("addTex", addTex);
        a.fog.set("lighting", lighting);
        drawMesh(mesh, colour);
    };
    glBindTexture(GL_TEXTURE_2D, a.floorTex.id);
    // One 256-unit rectangle serves as both floor and ceiling. Rotating 90 degrees about x lays it
    // in the xz plane, and the -128 offset centres it on the origin.
    for (float h : {-9.5f, 30.0f}) {
        fogDraw(a.floorRect,
                glm::translate(mat4(1.0f), vec3(-128, h, -128)) * glm::rotate(mat4(1.0f), 1.5707964f, vec3(1, 0, 0)),
                vec4(1), 1, 0);
    }
    glBindTexture(GL_TEXTURE_2D, a.pillarTex.id);
    // Twelve pillars, 30 degrees apart, at radius 80. Each is the unit cube scaled to 5 by 40 by 5
    // at height 10, turned to face the centre.
    for (int d = 0; d < 360; d += 30) {
        float r = d * 0.017453292f;
        fogDraw(a.cube,
                glm::translate(mat4(1.0f), vec3(80 * std::sin(r), 10, 80 * std::cos(r))) *
                    glm::rotate(mat4(1.0f), r, vec3(0, 1, 0)) * glm::scale(mat4(1.0f), vec3(5, 40, 5)),
                vec4(0.15f, 0.5f, 1, 1), 1, 1);
    }
    for (int i = 0; i < 5; ++i) {
        // Ring sizes 2.5 to 12.5. Each copy sits s below the origin, flattened to half height and
        // widened to s + 5, in alternating colours without texture.
        float s = 2.5f * i + 2.5f;
        fogDraw(a.emblem,
                glm::translate(mat4(1.0f), vec3(0, -s, 0)) * glm::scale(mat4(1.0f), vec3(s + 5, s * 0.5f, s + 5)),
                i % 2 == 0 ? vec4(0.25f, 0.55f, 0.75f, 1) : vec4(0.05f, 0.25f, 0.55f, 1), 0, 1);
    }
    {
        Matrices m = cam;
        // The pedestal uses the Lambert program, so it escapes the fog and its light comes along
        // the view axis.
        m.model = glm::scale(mat4(1.0f), vec3(0.5f));
        m.apply(a.lambert);
        a.lambert.set("uTex0", 0);
        glBindTexture(GL_TEXTURE_2D, a.pedestalTex.id);
        drawMesh(a.pedestal, vec4(0.25f, 0.55f, 0.75f, 1));
    }
    {
        std::vector<vec4> pos, col;
        std::vector<float> size;
        const vec4 palette[5] = {{0.796f, 0.631f, 0.537f, 0.5f},
                                 {0.791f, 0.759f, 0.553f, 0.5f},
                                 {0.522f, 0.741f, 0.796f, 0.5f},
                                 {0.662f, 0.557f, 0.744f, 0.5f},
                                 {0.551f, 0.752f, 0.625f, 0.5f}};
        for (int j = 0; j < 500; ++j) {
            float r = frand(-5, 5), y = frand(0, 12);
            // The base angle is 500 degrees in radians, and each particle adds one radian, so
            // successive particles wind around the column instead of clustering.
            float p = 20.0f * 25.0f * 0.017453292f + j;
            pos.push_back(vec4(std::sin(p) * r, y, std::cos(p) * r, 1));
            // Point sizes run from 5 to 29.9 pixels.
            size.push_back(static_cast<float>(crand() % 250) * 0.1f + 5.0f);
            col.push_back(palette[crand() % 5]);
        }
        Sprites s = makeSprites(pos, col, size);
        // Depth writes are off, so particles still hide behind geometry but never hide each other.
        // They are restored afterwards so the next clear covers depth.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        cam.apply(a.sprite);
        a.sprite.set("uTexture", 0);
        glBindTexture(GL_TEXTURE_2D, a.particle.id);
        glBindVertexArray(s.mesh.vao);
        glDrawArrays(GL_POINTS, 0, s.mesh.count);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, glowLayer.fbo);
    glClearColor(0, 0, 0, 0);
    // glowLayer has its own depth buffer, cleared here, so hall geometry in scene cannot occlude
    // the glowing emblem.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The emblem hangs at height 10 and turns by spin about x, y and z in turn, the same rotation
    // order as logoScene.
    mat4 spun = glm::translate(mat4(1.0f), vec3(0, 10, 0)) * glm::rotate(mat4(1.0f), spin, vec3(1, 0, 0)) *
                glm::rotate(mat4(1.0f), spin, vec3(0, 1, 0)) * glm::rotate(mat4(1.0f), spin, vec3(0, 0, 1));
    {
        Matrices m = cam;
        m.model = spun * glm::scale(mat4(1.0f), vec3(3.0f));
        m.apply(a.env);
        glBindTexture(GL_TEXTURE_CUBE_MAP, a.cubeMap);
        // The env_map shader reads the cube map from the current unit. The binding is removed
        // afterwards so later 2D draws on that unit see only their own texture.
        drawMesh(a.emblem, vec4(1, 1, 1, 0.5f));
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, a.rainbow.id);
    // The rainbow copy at 3.01 is added over the environment-mapped one at 3.0, lit by the fog
    // program's camera light.
    fogDraw(a.emblem, spun * glm::scale(mat4(1.0f), vec3(3.01f)), vec4(0.5f, 0.5f, 0.5f, 1), 1, 1);
    glDisable(GL_BLEND);

    // Composite: the scene, then the blurred glow over it by its own alpha.
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    // The composite draws in order without depth: the opaque scene first, then the glow.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    drawImage(a, scene.colour, 0, 0, kW, kH, vec4(1));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Matrices m;
    m.proj = windowOrtho();
    // The blur shader runs while the glow texture is drawn, so blurring and blending happen in a
    // single quad. The result blends by the blurred alpha.
    m.model = glm::scale(mat4(1.0f), vec3(kW, kH, 1));
    m.apply(a.blur);
    a.blur.set("tex", 0);
    glBindTexture(GL_TEXTURE_2D, glowLayer.colour.id);
    drawMesh(a.unitQuad, vec4(1));
    glDisable(GL_BLEND);
}

// The emblem alone, rainbow-textured under the stock Lambert light, from the side, from above
// and from three-quarters, plus its noise shell; and the pedestal from two sides.
void modelSheet(Assets& a, const Fbo& window, const Texture& shellNoise) {
    // A 3 by 2 grid of views in one picture. Each view shifts and shrinks the projection in clip
    // space: x by plus or minus 0.66 or 0, y by plus or minus 0.5, scaled to a third of the width
    // and half the height.
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    glViewport(0, 0, kW, kH);
    glClearColor(0.05f, 0.05f, 0.08f, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    struct View {
        float x, y;
        vec3 eye;
        bool shell;
    } views[] = {{-0.66f, 0.5f, {0, 0, 3.2f}, false},
                 {0.0f, 0.5f, {0, 3.2f, 0.01f}, false},
                 {0.66f, 0.5f, {1.9f, 1.6f, 2.0f}, false},
                 {-0.66f, -0.5f, {1.9f, 1.6f, 2.0f}, true}};
    for (const View& v : views) {
        Matrices m;
        m.proj = glm::translate(mat4(1.0f), vec3(v.x, v.y, 0)) * glm::scale(mat4(1.0f), vec3(0.33f, 0.5f, 1)) *
                 glm::perspective(glm::radians(40.0f), float(kW) / float(kH), 0.1f, 100.0f);
        m.view = glm::lookAt(v.eye, vec3(0), vec3(0, 1, 0));
        m.apply(a.lambert);
        a.lambert.set("uTex0", 0);
        glBindTexture(GL_TEXTURE_2D, a.rainbow.id);
        drawMesh(a.emblem, vec4(1));
        if (v.shell) {
            // The shell is redrawn at 1.01 over the same view. Blending is off here, so where the
            // shell's depth wins its texels replace the emblem's.
            m.model = glm::scale(mat4(1.0f), vec3(1.01f));
            m.apply(a.lambert);
            glBindTexture(GL_TEXTURE_2D, shellNoise.id);
            drawMesh(a.emblem, vec4(1));
        }
    }
    for (int k = 0; k < 2; ++k) {
        Matrices m;
        m.proj = glm::translate(mat4(1.0f), vec3(k == 0 ? 0.0f : 0.66f, -0.5f, 0)) *
                 glm::scale(mat4(1.0f), vec3(0.33f, 0.5f, 1)) *
                 glm::perspective(glm::radians(40.0f), float(kW) / float(kH), 0.1f, 100.0f);
        // The pedestal is seen from two opposite quarters, both aimed at height 5.
        m.view = glm::lookAt(k == 0 ? vec3(14, 12, 16) : vec3(-12, 9, -14), vec3(0, 5, 0), vec3(0, 1, 0));
        m.apply(a.lambert);
        a.lambert.set("uTex0", 0);
        glBindTexture(GL_TEXTURE_2D, a.pedestalTex.id);
        drawMesh(a.pedestal, vec4(1));
    }
}

// Shows each of the three sprite textures large and at six small sizes, from 20 to 40 pixels,
// added over a dark clear. The rainbow, hex and pedestal atlas follow with alpha blending.
void spriteSheet(Assets& a, const Fbo& window) {
    glBindFramebuffer(GL_FRAMEBUFFER, window.fbo);
    glViewport(0, 0, kW, kH);
    glClearColor(0.02f, 0.03f, 0.06f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const Texture* sprites[3] = {&a.sprite0, &a.sprite1, &a.particle};
    for (int i = 0; i < 3; ++i) {
        float x = 80.0f + i * 300.0f;
        drawImage(a, *sprites[i], x, 60, x + 256, 316, vec4(1));
        for (int k = 0; k < 6; ++k) {
            float s = 20.0f + 4.0f * k;
            drawImage(a, *sprites[i], x + k * 40.0f, 360, x + k * 40.0f + s, 360 + s, vec4(0.6f, 0.6f, 0.6f, 1));
        }
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawImage(a, a.rainbow, 80, 440, 80 + 512, 440 + 128, vec4(1));
    drawImage(a, a.hex, 640, 440, 640 + 256, 440 + 256, vec4(1));
    drawImage(a, a.pedestalTex, 920, 420, 920 + 300, 420 + 300, vec4(1));
    glDisable(GL_BLEND);
}

} // namespace

// Order of work: take the folders from the arguments, create the output folder, open a hidden
// offscreen window with a 3.2 core context, build every asset, then render and save the pictures.
// Any throw while building or drawing prints its message and exits with 1.
int main(int argc, char** argv) {
    if (argc > 1)
        gData = argv[1];
    if (argc > 2)
        gOut = argv[2];
    // The path is wrapped in single quotes, so an output folder with spaces still works with mkdir
    // -p.
    std::string mk = "mkdir -p '" + gOut + "'";
    if (std::system(mk.c_str()) != 0)
        return 1;
    // The offscreen driver lets the program run without a display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24); // as the demo's window; 16 bits would z-fight the shells
    SDL_Window* win = SDL_CreateWindow("preview", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // A context is only attempted when the window exists. Either failure reports SDL's error.
    SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
    if (!ctx) {
        std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
        return 1;
    }
    try {
        Assets a;
        a.tex = Program(kTexVs, kTexFs, "texture");
        a.lambert = Program(kLambertVs, kLambertFs, "lambert");
        a.fog = Program(kFogVs, kFogFs, "fog");
        a.sprite = Program(kSpriteVs, kSpriteFs, "sprite");
        a.blur = Program(kBlurVs, kBlurFs, "blur");
        a.env = Program(readText(gData + "/env_map.vert"), readText(gData + "/env_map.frag"), "env_map");
        a.emblem = loadObj(gData + "/dravel.obj");
        a.pedestal = loadObj(gData + "/tpl.obj");
        a.cube = makeCube();
        a.floorRect = makeRect(0, 0, 256, 256);
        a.unitQuad = makeRect(0, 0, 1, 1);
        a.rainbow = loadTexture("rainbow.png");
        a.logo = loadTexture("vexa.png");
        a.title = loadTexture("zudo.png");
        a.sprite0 = loadTexture("0.png", true);
        a.sprite1 = loadTexture("1.png", true);
        a.particle = loadTexture("ps.png");
        a.pedestalTex = loadTexture("tech_pedestal_COL.png");
        a.hex = loadTexture("hex.png");
        a.noiseA = noiseTexture(false, 255);
        a.floorTex = floorTexture();
        a.pillarTex = pillarTexture();
        a.cubeMap = hallCubeMap();
        // Without this, the sprite shader's gl_PointSize would not be used.
        glEnable(GL_PROGRAM_POINT_SIZE);
        // window receives every saved picture; scene and glowLayer hold hallScene's intermediate
        // passes.
        Fbo window = makeFbo(kW, kH), scene = makeFbo(kW, kH), glowLayer = makeFbo(kW, kH);

        struct LogoShot {
            const char* name;
            int order;
            float z, shellAlpha, noiseAlpha, frame;
        } shots[] = {{"logo-order0.png", 0, -14, 1, 255, 100},
                     {"logo-order1.png", 1, -9, 1, 255, 600},
                     {"logo-order2.png", 2, -7, 1, 255, 900},
                     {"logo-order3.png", 3, -6, 0.35f, 80, 1300},
                     {"logo-order4.png", 4, -4.5f, 0.0f, 0, 1900}};
        for (const LogoShot& s : shots) {
            // noiseB is built before the seed reset, so its pattern follows from where earlier
            // work left gRandState. The reset then fixes the sprite bands.
            a.noiseB = noiseTexture(true, s.noiseAlpha);
            gRandState = 12345;
            logoScene(a, s.order, s.z, s.shellAlpha, s.frame);
            // logoScene draws to the default framebuffer; copy it to ours to read it back.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            // savePicture reads through an Fbo, so the default framebuffer is copied into window
            // first.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window.fbo);
            glBlitFramebuffer(0, 0, kW, kH, 0, 0, kW, kH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            savePicture(window, s.name);
        }
        for (float t : {20.0f, 45.0f}) {
            // The eye follows a Lissajous path. At t = 20, x = 25 sin 280 degrees, about -24.6,
            // and z = 26 cos 240 degrees, which is -13. The target is that point mirrored through
            // the vertical axis at height 10, so the camera looks across the centre.
            float x = static_cast<float>(25.0 * std::sin(t * 14.0 * 0.017453292519943295));
            float z = static_cast<float>(26.0 * std::cos(t * 12.0 * 0.017453292519943295));
            gRandState = 1;
            // spin is t / 4 radians, so the two orbit shots show different emblem turns.
            hallScene(a, scene, glowLayer, window, vec3(x, 15, z), vec3(-x, 10, -z), t * 0.25f);
            savePicture(window, "hall-t" + std::to_string(static_cast<int>(t)) + ".png");
            // The raw glow layer is saved too, with its alpha forced opaque by savePicture.
            savePicture(glowLayer, "hall-glow-t" + std::to_string(static_cast<int>(t)) + ".png");
        }
        gRandState = 1;
        hallScene(a, scene, glowLayer, window, vec3(9, 8, 11), vec3(0, 5.5f, 0), 1.3f);
        savePicture(window, "hall-close.png");
        gRandState = 1;
        hallScene(a, scene, glowLayer, window, vec3(-12, 9, -14), vec3(0, 4, 0), 2.1f);
        savePicture(window, "hall-close2.png");
        // The last logo shot left noiseB with zero byte alpha, and modelSheet's shell draw uses it
        // unblended.
        modelSheet(a, window, a.noiseB);
        savePicture(window, "models.png");
        spriteSheet(a, window);
        savePicture(window, "sheet.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen_preview: %s\n", e.what());
        return 1;
    }
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
