// GLSL programs: compile, link, cached uniform locations. See GlslProg.h.
#include "kit/gl/GlslProg.h"

#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"
#include "kit/gl/Exception.h"

#include <glm/gtc/type_ptr.hpp>

#include <vector>

namespace kit::gl {

namespace {

// The order must match StdUniform, because `mStdLocations[i]` is filled from
// `kStdUniformNames[i]`. The static_assert checks only the count.
const char* const kStdUniformNames[] = {"ciModelViewProjection", "ciModelView",    "ciModelMatrix",      "ciViewMatrix",
                                        "ciProjectionMatrix",    "ciNormalMatrix", "ciViewMatrixInverse"};
static_assert(sizeof(kStdUniformNames) / sizeof(kStdUniformNames[0]) == static_cast<int>(StdUniform::Count));

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The length includes the terminator. The buffer has at least one byte so `data()` is writable
    // when the driver reports no log, and the resize cuts the text at the first NUL.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    // Same sizing and trimming as `shaderLog`, for a program's link log.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

GLuint compile(GLenum stage, const std::string& source, const std::string& name, const std::string& label) {
    // An empty source throws before any shader object exists.
    if (source.empty())
        throw Exception("GLSL program \"" + label + "\": " + name + " has no source");
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = shaderLog(shader);
        // The failed shader is deleted before throwing. On success the caller owns the returned
        // name.
        glDeleteShader(shader);
        throw Exception("GLSL program \"" + label + "\": " + name + " failed to compile:\n" + log);
    }
    return shader;
}

} // namespace

GlslProg::Format& GlslProg::Format::vertex(const std::string& source) {
    mVertex = source;
    // A source given as a string gets a generic stage name and leaves the label alone.
    mVertexName = "vertex shader";
    return *this;
}

GlslProg::Format& GlslProg::Format::vertex(const DataSourceRef& source) {
    mVertex = source->getBuffer();
    mVertexName = "vertex shader \"" + source->getFilePath() + "\"";
    // The path becomes the label only when none is set yet. Calling `label` first keeps that
    // label; calling `label` after `vertex` replaces it.
    if (mLabel.empty())
        mLabel = source->getFilePath();
    return *this;
}

GlslProg::Format& GlslProg::Format::fragment(const std::string& source) {
    mFragment = source;
    mFragmentName = "fragment shader";
    return *this;
}

GlslProg::Format& GlslProg::Format::fragment(const DataSourceRef& source) {
    mFragment = source->getBuffer();
    mFragmentName = "fragment shader \"" + source->getFilePath() + "\"";
    // Unlike the vertex stage, a fragment file never sets the label.
    return *this;
}

GlslProg::Format& GlslProg::Format::geometry(const std::string& source) {
    // No name is stored; compilation and the link message call this stage "geometry shader".
    mGeometry = source;
    return *this;
}

GlslProg::Format& GlslProg::Format::attribLocation(const std::string& name, GLint location) {
    // Kept in call order. A repeated name is bound again at link time, so its last location wins.
    mAttribLocations.emplace_back(name, location);
    return *this;
}

GlslProg::Format& GlslProg::Format::label(const std::string& label) {
    mLabel = label;
    return *this;
}

GlslProgRef GlslProg::create(const Format& format) {
    return GlslProgRef(new GlslProg(format));
}

GlslProgRef GlslProg::create(const DataSourceRef& vertexSource, const DataSourceRef& fragmentSource) {
    return create(Format().vertex(vertexSource).fragment(fragmentSource));
}

GlslProg::GlslProg(const Format& format)
    : mGeneration(detail::liveGeneration()), mLabel(format.mLabel.empty() ? "program" : format.mLabel) {
    std::vector<GLuint> shaders;
    // If a later stage fails, the shaders compiled so far are deleted and the exception passes on.
    // No program exists yet at that point.
    try {
        shaders.push_back(compile(GL_VERTEX_SHADER, format.mVertex, format.mVertexName, mLabel));
        if (!format.mGeometry.empty())
            shaders.push_back(compile(GL_GEOMETRY_SHADER, format.mGeometry, "geometry shader", mLabel));
        shaders.push_back(compile(GL_FRAGMENT_SHADER, format.mFragment, format.mFragmentName, mLabel));
    } catch (...) {
        for (GLuint shader : shaders)
            glDeleteShader(shader);
        throw;
    }
    mHandle = glCreateProgram();
    for (GLuint shader : shaders)
        glAttachShader(mHandle, shader);
    // Attribute locations take effect only at link, so they must be bound before `glLinkProgram`.
    for (const auto& [name, location] : format.mAttribLocations)
        glBindAttribLocation(mHandle, static_cast<GLuint>(location), name.c_str());
    glLinkProgram(mHandle);
    // The shaders are detached and deleted whether or not linking succeeded; a linked program does
    // not need them.
    for (GLuint shader : shaders) {
        glDetachShader(mHandle, shader);
        glDeleteShader(shader);
    }
    GLint ok = GL_FALSE;
    glGetProgramiv(mHandle, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = programLog(mHandle);
        glDeleteProgram(mHandle);
        // The handle is zeroed along with the delete.
        mHandle = 0;
        // The log names the stage at fault, the list says which file that stage came from.
        std::string stages = format.mVertexName;
        if (!format.mGeometry.empty())
            stages += ", geometry shader";
        stages += ", " + format.mFragmentName;
        throw Exception("GLSL program \"" + mLabel + "\" failed to link (" + stages + "):\n" + log);
    }
    detail::objectLabel(GL_PROGRAM, mHandle, mLabel.c_str());
    for (int i = 0; i < static_cast<int>(StdUniform::Count); ++i) {
        // Standard uniforms absent from the program get location -1. The flag becomes true as soon
        // as any one is present.
        mStdLocations[i] = glGetUniformLocation(mHandle, kStdUniformNames[i]);
        mUsesStdUniforms = mUsesStdUniforms || mStdLocations[i] >= 0;
    }
}

GlslProg::~GlslProg() {
    // Nothing is deleted for a program that never linked or whose generation is no longer live.
    if (mHandle == 0 || !detail::isLive(mGeneration))
        return;
    Context* ctx = context();
    // The context's record of the bound program is reset first, so it never names a deleted
    // program.
    if (ctx->getBoundProgram() == mHandle)
        ctx->bindProgram(0);
    glDeleteProgram(mHandle);
}

void GlslProg::bind() const {
    context()->bindProgram(mHandle);
}

GLint GlslProg::getUniformLocation(std::string_view name) const {
    // A linear search of the cache. Misses are cached too, including -1 for names the program
    // lacks, so each name reaches OpenGL only once.
    for (const auto& [known, location] : mUniformLocations)
        if (known == name)
            return location;
    // Copied to a std::string because `glGetUniformLocation` needs a NUL-terminated name.
    std::string key(name);
    GLint location = glGetUniformLocation(mHandle, key.c_str());
    mUniformLocations.emplace_back(std::move(key), location);
    return location;
}

GLint GlslProg::getAttribLocation(const std::string& name) const {
    // Not cached: every call asks OpenGL.
    return glGetAttribLocation(mHandle, name.c_str());
}

namespace {

// Binds `prog` for the duration of one uniform call and puts the previous program back.
template <typename Set> void withProgram(GLuint prog, GLint location, Set set) {
    // An unknown uniform is a silent no-op, and the program is not even rebound.
    if (location < 0)
        return;
    Context* ctx = context();
    GLuint previous = ctx->getBoundProgram();
    // `glUniform*` writes to the current program, hence the swap. Example: with A current,
    // `B.uniform(...)` binds B, sets the value, then binds A again.
    ctx->bindProgram(prog);
    set(location);
    ctx->bindProgram(previous);
}

} // namespace

void GlslProg::uniform(std::string_view name, int value) const {
    // Integer uniforms, sampler units among them, go through `glUniform1i`.
    withProgram(mHandle, getUniformLocation(name), [&](GLint l) { glUniform1i(l, value); });
}

void GlslProg::uniform(std::string_view name, float value) const {
    withProgram(mHandle, getUniformLocation(name), [&](GLint l) { glUniform1f(l, value); });
}

void GlslProg::uniform(std::string_view name, const glm::vec2& value) const {
    // One vec2 read from glm's contiguous storage.
    withProgram(mHandle, getUniformLocation(name), [&](GLint l) { glUniform2fv(l, 1, glm::value_ptr(value)); });
}

void GlslProg::uniform(std::string_view name, const glm::vec3& value) const {
    withProgram(mHandle, getUniformLocation(name), [&](GLint l) { glUniform3fv(l, 1, glm::value_ptr(value)); });
}

void GlslProg::uniform(std::string_view name, const glm::vec4& value) const {
    withProgram(mHandle, getUniformLocation(name), [&](GLint l) { glUniform4fv(l, 1, glm::value_ptr(value)); });
}

void GlslProg::uniform(std::string_view name, const glm::mat3& value) const {
    // glm matrices are column-major like OpenGL's, so no transpose is requested.
    withProgram(mHandle, getUniformLocation(name),
                [&](GLint l) { glUniformMatrix3fv(l, 1, GL_FALSE, glm::value_ptr(value)); });
}

void GlslProg::uniform(std::string_view name, const glm::mat4& value) const {
    // Same as the mat3 case, for a 4 x 4 matrix.
    withProgram(mHandle, getUniformLocation(name),
                [&](GLint l) { glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(value)); });
}

} // namespace kit::gl
